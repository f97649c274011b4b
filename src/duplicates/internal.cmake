target_sources(kav_duplicates PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DuplicateState.cpp)
