# Absolute paths of the clone and the build folder reach the code only where it names them. The
# compiler cache keys objects relative to the clone, but cannot rewrite a path inside a
# definition: a path given to a whole target would make every object of it differ between two
# clones in different folders, and none could be shared.

# Adds each NAME=VALUE definition to those sources of `target` whose text names NAME. A source
# that starts to use one needs a fresh configure, as a new source does.
function(qv_path_definitions target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(definition IN LISTS ARGN)
        string(REGEX REPLACE "=.*" "" name "${definition}")
        foreach(source IN LISTS sources)
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${folder}")
            if(NOT path MATCHES "\\.(cpp|h)$" OR NOT EXISTS "${path}")
                continue()
            endif()
            file(STRINGS "${path}" uses REGEX "${name}")
            if(uses)
                set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND
                             PROPERTY COMPILE_DEFINITIONS "${definition}")
            endif()
        endforeach()
    endforeach()
endfunction()

# Qt's test library hands every object that links it the source and build folders as
# definitions, for QFINDTESTDATA and a test's main, neither of which the project uses. Call after
# each find_package(Qt6 ... Test).
function(qv_qt_test_without_folders)
    get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS "${definitions}")
endfunction()
