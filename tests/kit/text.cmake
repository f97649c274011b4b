kav_add_test(tst_kitstring SOURCES tst_kitstring.cpp LIBS kav_kit)
kav_add_test(tst_textencoding SOURCES tst_textencoding.cpp LIBS kav_kit)
kav_add_test(tst_textstream SOURCES tst_textstream.cpp LIBS kav_kit)
kav_add_test(tst_logtext SOURCES tst_logtext.cpp LIBS kav_kit)
