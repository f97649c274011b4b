# Strings with the framework's conventions, text encodings and text files.
list(APPEND KIT_SOURCES
    KitString.h KitString.cpp
    QuotedFields.h QuotedFields.cpp
    LogText.h LogTextWalk.h LogText.cpp
    TextEncoding.h TextEncoding.cpp TextProbe.cpp
    TextStream.h TextStream.cpp
    TextArena.h)
