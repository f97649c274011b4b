# Cooperative worker threads on the GUI thread.
list(APPEND KIT_SOURCES CoarseClock.h CoopThread.h CoopThread.cpp)
