# Cooperative worker threads on the GUI thread.
list(APPEND KIT_SOURCES CoopThread.h CoopThread.cpp)
