target_sources(kav_export_server PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ExportFormat.h ${CMAKE_CURRENT_LIST_DIR}/ExportFormat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportUserRecord.h ${CMAKE_CURRENT_LIST_DIR}/ExportUserRecord.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportGroups.h ${CMAKE_CURRENT_LIST_DIR}/ExportGroups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportProgress.h ${CMAKE_CURRENT_LIST_DIR}/ExportProgress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportThread.h ${CMAKE_CURRENT_LIST_DIR}/ExportThread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportPreview.h ${CMAKE_CURRENT_LIST_DIR}/ExportPreview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UsersExport.h ${CMAKE_CURRENT_LIST_DIR}/UsersExport.cpp)
