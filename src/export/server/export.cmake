target_sources(kav_export_server PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UsersExport.cpp)
