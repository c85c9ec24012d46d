# Compiler launcher, linker, warnings and sanitizers shared by every target.

# Paths under the source root are hashed relative to it, so two clones (or
# worktrees) share hits; the sloppiness lets precompiled headers be cached.
find_program(PLIX_CCACHE ccache)
if(PLIX_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${PLIX_CCACHE})
endif()

find_program(PLIX_MOLD mold)
find_program(PLIX_LLD ld.lld)
if(PLIX_MOLD)
    add_link_options(-fuse-ld=mold)
elseif(PLIX_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Optimised builds keep the compiler's start-up code (.text.startup: every
# file's static initialisers) and cold paths (.text.unlikely) apart from the
# rest, and drop sections nothing refers to: a start then touches, and keeps
# resident, fewer pages of the program.
add_link_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:LINKER:--gc-sections;LINKER:-z,keep-text-section-prefix>")

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(PLIX_WERROR)
    add_compile_options(-Werror)
endif()

if(PLIX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                        -fno-sanitize=vptr)
    add_link_options(-fsanitize=address,undefined)
endif()

# Strict Qt string handling everywhere: no implicit char* <-> QString conversions.
add_compile_definitions(
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH
)

# Precompiled Qt headers for a target (only headers that target may include).
function(plix_precompile target)
    target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()
