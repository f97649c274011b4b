# The users export's set-up window: its rules without widgets, the window, its control table, its field handlers
# and its presets.
target_sources(kav_export_server PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SetupSettings.h ${CMAKE_CURRENT_LIST_DIR}/SetupSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MacOSXSSetup.h ${CMAKE_CURRENT_LIST_DIR}/MacOSXSSetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetupLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetupFields.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetupPresets.cpp)
target_link_libraries(kav_export_server PUBLIC kav_layout kav_import_ui)
