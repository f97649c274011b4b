# Users export tests: the file format, the record values, the groups file, the worker's run, the entry, the preview
# and the main road from an imported file to the directory.
kav_add_test(tst_exportformat SOURCES tst_exportformat.cpp LIBS kav_export_server kav_ds)
kav_add_test(tst_userrecord SOURCES tst_userrecord.cpp ExportTestTable.h LIBS kav_export_server kav_ds)
kav_add_test(tst_groupsfile SOURCES tst_groupsfile.cpp ExportTestTable.h LIBS kav_export_server kav_ds)
kav_add_test(tst_usersexportrun SOURCES tst_usersexportrun.cpp ExportTestTable.h LIBS kav_export_server kav_ds)
kav_add_test(tst_usersexportentry SOURCES tst_usersexportentry.cpp ExportTestTable.h LIBS kav_all)
kav_add_test(tst_usersexportpreview SOURCES tst_usersexportpreview.cpp ExportTestTable.h LIBS kav_all)
kav_add_test(tst_mainroad SOURCES tst_mainroad.cpp ExportTestTable.h LIBS kav_all kav_ds)
target_compile_definitions(tst_mainroad PRIVATE KAV_BIN_DIR="${KAV_BIN_DIR}")
add_dependencies(tst_mainroad dsimport dsexport)
