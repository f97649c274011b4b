kav_add_test(tst_kitwindow SOURCES tst_kitwindow.cpp LIBS kav_kit_ui)
kav_add_test(tst_dialogs SOURCES tst_dialogs.cpp LIBS kav_kit_ui)
kav_add_test(tst_textview SOURCES tst_textview.cpp LIBS kav_kit_ui)
