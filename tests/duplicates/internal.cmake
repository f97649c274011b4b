# The duplicate checks within the user table.
include(${CMAKE_CURRENT_LIST_DIR}/literal.cmake)
foreach(t dupusernames dupshortnames duprepeats dupdifferential dupoptions dupunusable)
    kav_add_test(tst_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/DupTestSupport.h
                 ${KAV_LITERAL_CHECKS} LIBS kav_duplicates)
endforeach()
kav_add_test(tst_sortedorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sortedorder.cpp LIBS kav_duplicates)
