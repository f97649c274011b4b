# File items, folders held open by descriptor (the program's own, and those a run makes entries in), lists saved one
# item a file, the Finder label table, the synchronous and the interactive shell, the program's places, the emulated OS
# release, the string cipher, the heap's set-up and the memory still available.
list(APPEND KIT_SOURCES
    FolderItem.h FolderItem.cpp
    LinkedFile.h LinkedFile.cpp
    RunFolder.h RunFolder.cpp
    NumberedFiles.h NumberedFiles.cpp
    HeldFolder.h HeldFolder.cpp
    OwnFile.h OwnFile.cpp
    SetSave.h SetSave.cpp SetSaveRead.cpp SetSaveSeen.cpp SetSaveJournal.h SetSaveJournal.cpp SetSaveForeign.cpp
    FolderLock.h FolderLock.cpp
    FinderLabels.h FinderLabels.cpp
    Shell.h Shell.cpp
    Terminal.h Terminal.cpp
    TerminalDecoder.h TerminalDecoder.cpp
    Places.h Places.cpp
    OSVersion.h OSVersion.cpp
    Cipher.h Cipher.cpp
    Heap.h Heap.cpp
    Memory.h Memory.cpp)
