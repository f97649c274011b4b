# kav_add_test(name SOURCES a.cpp ... LIBS lib ...)   (also: kav_add_test(NAME name ...))
# Declares one Qt Test executable as a CTest test that runs without a display,
# with a pinned locale and a temporary HOME, so every test behaves the same in CI.
function(kav_add_test name)
    set(args ${ARGN})
    if(name STREQUAL "NAME")
        list(POP_FRONT args name)
    endif()
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${args})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set(home ${CMAKE_BINARY_DIR}/testhome/${name})
    file(MAKE_DIRECTORY ${home})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_RUNTIME_DIR=${home}/run"
        TIMEOUT 300)
endfunction()
