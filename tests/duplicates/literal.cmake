# The plain transcription of the internal duplicate checks, one check a file, shared by the differential tests and the
# internal checks' benchmark.
set(KAV_LITERAL_CHECKS
    ${CMAKE_CURRENT_LIST_DIR}/LiteralChecks.h ${CMAKE_CURRENT_LIST_DIR}/LiteralSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/LiteralChecks.cpp ${CMAKE_CURRENT_LIST_DIR}/LiteralUserNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LiteralSortedShort.cpp ${CMAKE_CURRENT_LIST_DIR}/LiteralPairwiseShort.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LiteralRepeats.cpp)
