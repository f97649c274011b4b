# Set-up window tests.
kav_add_test(tst_setupsettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_setupsettings.cpp LIBS kav_export_server)
