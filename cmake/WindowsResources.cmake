# The resources every Windows program carries: the application icon, a version resource (the
# project's version, product "Quorvane" and the program's description, as Explorer's properties
# show them) and its application manifest.
#   qv_windows_resources(TARGET MANIFEST "Description")
# MSVC merges the manifest itself; other toolchains link it as a resource. Nothing elsewhere.
function(qv_windows_resources target manifest description)
    if(NOT WIN32)
        return()
    endif()
    enable_language(RC)
    set(QV_RC_ICON ${CMAKE_SOURCE_DIR}/resources/windows/quorvane.ico)
    set(QV_RC_NAME ${target})
    set(QV_RC_DESCRIPTION "${description}")
    if(MSVC)
        set(QV_RC_MANIFEST "")
        target_sources(${target} PRIVATE ${manifest})
    else()
        set(QV_RC_MANIFEST "1 24 \"${manifest}\"")
    endif()
    set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
    configure_file(${CMAKE_SOURCE_DIR}/resources/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
                 ${QV_RC_ICON} ${manifest})
endfunction()
