# Copies the pages listed in MANIFEST (alias=source lines) into TREE and runs
# QMLLINT over them with the import folders MODULES and RUNTIME_MODULES; fails
# when it warns.
file(STRINGS ${MANIFEST} entries)
file(REMOVE_RECURSE ${TREE})
set(pages)
foreach(entry IN LISTS entries)
    string(REGEX MATCH "^([^=]+)=(.+)$" ignored ${entry})
    configure_file(${CMAKE_MATCH_2} ${TREE}/${CMAKE_MATCH_1} COPYONLY)
    list(APPEND pages ${TREE}/${CMAKE_MATCH_1})
endforeach()
# Unqualified access stays a note: Qt 6.4 cannot see ids across a delegate's
# component boundary (the bound-components pragma arrives in 6.5), so it
# flags every delegate that reads its view's id.
execute_process(COMMAND ${QMLLINT} --unqualified info -I ${MODULES} -I ${RUNTIME_MODULES} ${pages}
    WORKING_DIRECTORY ${TREE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "qmllint found problems (exit status ${status})")
endif()
