# The duplicate checks within the user table.
foreach(t dupusernames dupshortnames duprepeats dupdifferential dupoptions dupunusable)
    kav_add_test(tst_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/DupTestSupport.h
                 ${CMAKE_CURRENT_LIST_DIR}/LiteralChecks.h ${CMAKE_CURRENT_LIST_DIR}/LiteralChecks.cpp
                 LIBS kav_duplicates)
endforeach()
kav_add_test(tst_sortedorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sortedorder.cpp LIBS kav_duplicates)
