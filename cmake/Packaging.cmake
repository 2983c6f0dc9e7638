# Debian package: cd <build folder> && cpack -G DEB. The libraries the programs link come from
# dpkg-shlibdeps (package dpkg-dev); what they load at run time without linking is listed here.

set(QV_PACKAGE_MAINTAINER "Quorvane developers <maintainers@quorvane.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture through a movable sniper window")
set(CPACK_PACKAGE_DESCRIPTION
    "Instead of tracing a rectangle with the mouse you open a borderless sniper window, move and
size it over what you want and press its camera button: the window shows a frozen photograph of
exactly the screen beneath it, optionally tinted, and that photograph becomes your image.
Icon-sized grabs, Print Screen keys from the tray, colour effects and effect scripts, an Oil
Painting Lab of convolution filters, hiding an encrypted file inside a bitmap and a live
magnifier (peerglass) come with it; quorvane-cli does the same picture work from the command
line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QV_BUILD_UI)
    # Qt finds the X11 platform plugin at run time; the Qt GUI library only recommends it.
    # Links, help and the paint program are opened through xdg-open.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()

include(CPack)
