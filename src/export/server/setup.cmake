target_sources(kav_export_server PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MacOSXSSetup.h ${CMAKE_CURRENT_LIST_DIR}/MacOSXSSetup.cpp)
