kav_add_test(NAME tst_coopthread SOURCES tst_coopthread.cpp LIBS kav_kit)
