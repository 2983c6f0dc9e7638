# Installation: the programs stay together in QV_PROGRAM_DIR (the main program starts the
# magnifier and opens the help from its own folder); launchers on the PATH, menu entries, icons,
# AppStream metadata, the command-line tool's manual page and the HTML help go where desktops
# and man look for them. Included from the top CMakeLists.txt after all targets exist.

set(QV_RESOURCES ${CMAKE_SOURCE_DIR}/resources)

# Launchers are relative symbolic links into the program folder. A program started through one
# sees its real path in /proc/self/exe, so its folder, its settings file (executable path with
# ".ini"), the magnifier and the help are all found beside the real executable. Relative links
# keep working under any prefix (cmake --install --prefix ~/.local) and inside the package.
set(QV_LAUNCHER_DIR ${CMAKE_BINARY_DIR}/launchers)
file(MAKE_DIRECTORY ${QV_LAUNCHER_DIR})
if(IS_ABSOLUTE "${QV_PROGRAM_DIR}")
    set(QV_LAUNCHER_TARGET_DIR "${QV_PROGRAM_DIR}")
elseif(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(QV_LAUNCHER_TARGET_DIR "${CMAKE_INSTALL_PREFIX}/${QV_PROGRAM_DIR}")
else()
    cmake_path(RELATIVE_PATH QV_PROGRAM_DIR BASE_DIRECTORY "${CMAKE_INSTALL_BINDIR}"
               OUTPUT_VARIABLE QV_LAUNCHER_TARGET_DIR)
endif()

set(QV_INSTALLED_PROGRAMS quorvane-cli)
if(TARGET quorvane)
    list(APPEND QV_INSTALLED_PROGRAMS quorvane)
endif()
if(TARGET peerglass)
    list(APPEND QV_INSTALLED_PROGRAMS peerglass)
endif()
foreach(program IN LISTS QV_INSTALLED_PROGRAMS)
    file(CREATE_LINK "${QV_LAUNCHER_TARGET_DIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}"
         "${QV_LAUNCHER_DIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}" SYMBOLIC)
    install(FILES "${QV_LAUNCHER_DIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}"
            DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The licence in Debian's machine-readable form, where the package's documentation goes.
install(FILES ${QV_RESOURCES}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane)

configure_file(${QV_RESOURCES}/quorvane-cli.1 ${CMAKE_BINARY_DIR}/quorvane-cli.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quorvane-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET quorvane)
    configure_file(${QV_RESOURCES}/quorvane.1 ${CMAKE_BINARY_DIR}/quorvane.1 @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/quorvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${QV_RESOURCES}/help/index.html DESTINATION ${QV_PROGRAM_DIR}/help)
    install(FILES ${QV_RESOURCES}/quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${QV_RESOURCES}/icons/${size}x${size}/quorvane.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${QV_RESOURCES}/icons/quorvane.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    # The release date follows SOURCE_DATE_EPOCH when it is set, so packages can be reproduced.
    string(TIMESTAMP QV_RELEASE_DATE "%Y-%m-%d" UTC)
    configure_file(${QV_RESOURCES}/org.quorvane.Quorvane.metainfo.xml
                   ${CMAKE_BINARY_DIR}/org.quorvane.Quorvane.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/org.quorvane.Quorvane.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
if(TARGET peerglass)
    install(FILES ${QV_RESOURCES}/peerglass.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
