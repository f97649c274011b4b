# The check against a directory node: the node's users exported with dsexport and read, and the passes that compare
# them with the accounts an export would create.
target_sources(kav_duplicates PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ServerRecords.h ${CMAKE_CURRENT_LIST_DIR}/ServerRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerExport.h ${CMAKE_CURRENT_LIST_DIR}/ServerExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerIndex.h
    ${CMAKE_CURRENT_LIST_DIR}/ServerPasses.h ${CMAKE_CURRENT_LIST_DIR}/ServerPasses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerRepeat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerCheck.cpp)
