# The duplicate checks within the user table, their shared state and the entry points the exports call.
target_sources(kav_duplicates PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DuplicateState.h ${CMAKE_CURRENT_LIST_DIR}/DuplicateState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InternalChecks.h
    ${CMAKE_CURRENT_LIST_DIR}/FoldedNames.h ${CMAKE_CURRENT_LIST_DIR}/FoldedNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RepeatAccounts.h ${CMAKE_CURRENT_LIST_DIR}/RepeatAccounts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SortedOrder.h ${CMAKE_CURRENT_LIST_DIR}/SortedOrder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShortNameReport.h
    ${CMAKE_CURRENT_LIST_DIR}/UserNameCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShortNameCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnusableShortNames.h ${CMAKE_CURRENT_LIST_DIR}/UnusableShortNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PairwiseShortNames.cpp)
