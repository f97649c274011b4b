# Users export tests: the file format, the record values, the groups file and the worker's run.
kav_add_test(tst_exportformat SOURCES tst_exportformat.cpp LIBS kav_export_server kav_ds)
kav_add_test(tst_userrecord SOURCES tst_userrecord.cpp ExportTestTable.h LIBS kav_export_server kav_ds)
kav_add_test(tst_rostervalues SOURCES tst_rostervalues.cpp ExportTestTable.h LIBS kav_export_server kav_ds)
kav_add_test(tst_groupsfile SOURCES tst_groupsfile.cpp ExportTestTable.h LIBS kav_export_server kav_ds)
kav_add_test(tst_usersexportrun SOURCES tst_usersexportrun.cpp ExportTestTable.h LIBS kav_export_server kav_ds)
kav_add_test(tst_usersroundtrip SOURCES tst_usersroundtrip.cpp ExportTestTable.h
             LIBS kav_export_server kav_import kav_table kav_ds)
