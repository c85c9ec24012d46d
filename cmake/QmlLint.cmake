# qmllint over the client's pages, as a build target and as a test.

find_program(PLIX_QMLLINT qmllint HINTS /usr/lib/qt6/bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})

# plix_qml_lint(<name> MODULES <target>... RUNTIME_MODULES <uri>... FILES <page>...)
# Pages import each other by relative path in the layout of their client URLs,
# which is not the source layout, so the check runs on copies laid out by each
# page's QT_RESOURCE_ALIAS (qmllint follows links to the source folder, so
# links would not do). RUNTIME_MODULES are modules registered by the program at
# run time: they get an empty qmldir, so their import resolves while a
# misspelt one still fails. MODULES are the QML module targets whose type
# descriptions (in the build's qml/ folder) the pages use. Adds the target
# <name> and, with the tests, the test <name>.
function(plix_qml_lint name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "MODULES;RUNTIME_MODULES;FILES")
    if(NOT PLIX_QMLLINT)
        message(STATUS "qmllint not found: no ${name} target")
        return()
    endif()
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name})
    set(stubs ${work}/runtime-modules)
    foreach(uri IN LISTS ARG_RUNTIME_MODULES)
        string(REPLACE "." "/" folder ${uri})
        file(WRITE ${stubs}/${folder}/qmldir "module ${uri}\n")
    endforeach()
    set(manifest)
    foreach(page IN LISTS ARG_FILES)
        get_source_file_property(alias ${page} QT_RESOURCE_ALIAS)
        if(NOT alias)
            set(alias ${page})
        endif()
        get_filename_component(source ${page} ABSOLUTE)
        string(APPEND manifest "${alias}=${source}\n")
    endforeach()
    file(WRITE ${work}/pages.txt ${manifest})
    set(command ${CMAKE_COMMAND} -DQMLLINT=${PLIX_QMLLINT} -DMANIFEST=${work}/pages.txt -DTREE=${work}/tree
        -DMODULES=${CMAKE_BINARY_DIR}/qml -DRUNTIME_MODULES=${stubs} -P ${PROJECT_SOURCE_DIR}/cmake/run_qmllint.cmake)
    add_custom_target(${name} COMMAND ${command} VERBATIM USES_TERMINAL)
    add_dependencies(${name} ${ARG_MODULES})
    if(PLIX_BUILD_TESTS)
        add_test(NAME ${name} COMMAND ${command})
    endif()
endfunction()
