# Include roots that enforce the layers: each library's headers are reachable
# only through a folder in the build tree that exposes what that layer owns,
# so a layer can include nothing its link dependencies do not give it (the
# base helpers cannot reach the rest of the core, the local service cannot
# reach the client's core, the core cannot reach the app). The spelling stays
# `#include "core/time/clock.h"`.

# plix_include_root(<target> <include-path>=<source-folder> ...)
# Makes <include-path> (e.g. core/async) a link to <source-folder> (relative
# to the source tree) in the target's own root, and puts that root on the
# target's public include path.
function(plix_include_root target)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
    foreach(entry IN LISTS ARGN)
        if(NOT entry MATCHES "^([^=]+)=(.+)$")
            message(FATAL_ERROR "plix_include_root: '${entry}' is not <include-path>=<source-folder>")
        endif()
        set(link ${root}/${CMAKE_MATCH_1})
        set(folder ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_2})
        if(NOT IS_DIRECTORY ${folder})
            message(FATAL_ERROR "plix_include_root: ${folder} is not a folder")
        endif()
        get_filename_component(parent ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${folder} ${link} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
