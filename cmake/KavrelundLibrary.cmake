# kav_add_library(name [INTERFACE] [SOURCES a.h a.cpp ...] [LINKS lib ...])
# Declares one of the application's libraries: a static library of its sources (or, with INTERFACE, headers
# only) that its users include as "folder/File.h" from src/, and that passes its links on to them.
#
# A library's sources are compiled in batches of KAV_UNITY_BATCH files, each batch one translation unit: every
# unit loads the precompiled Qt headers and parses the project's own headers once, which costs more than most of
# the files themselves. Two sources of one library therefore never give their own helpers the same name, as the
# sources of a batch meet in one unit. Configure with -DKAV_UNITY_BATCH=0 to compile file by file.
set(KAV_UNITY_BATCH 8 CACHE STRING "Sources of one library compiled as one unit (0: each on its own)")
function(kav_add_library name)
    cmake_parse_arguments(L "INTERFACE" "" "SOURCES;LINKS" ${ARGN})
    if(L_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kav_add_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
    endif()
    if(L_INTERFACE)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${L_LINKS})
        return()
    endif()
    add_library(${name} STATIC ${L_SOURCES})
    if(KAV_UNITY_BATCH GREATER 0)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KAV_UNITY_BATCH})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_LINKS})
endfunction()
