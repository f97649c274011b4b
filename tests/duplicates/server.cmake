# Server checks tests.
kav_add_test(tst_serverrecords SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serverrecords.cpp LIBS kav_duplicates)
kav_add_test(tst_serverexport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serverexport.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerFakeTool.h LIBS kav_duplicates)
target_compile_definitions(tst_serverexport PRIVATE KAV_BIN_DIR="${KAV_BIN_DIR}")
add_dependencies(tst_serverexport dsimport dsexport)
kav_add_test(tst_serverpasses SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serverpasses.cpp LIBS kav_duplicates)
target_compile_definitions(tst_serverpasses PRIVATE KAV_BIN_DIR="${KAV_BIN_DIR}")
add_dependencies(tst_serverpasses dsimport dsexport)
kav_add_test(tst_serverdiff SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serverdiff.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerTranscription.h
    LIBS kav_duplicates)
