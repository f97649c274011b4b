#pragma once

#include <QStringList>

// One row record of the user table; element 0 of Module1::Users is the
// scratch row.
class UClass
{
public:
    QStringList Groups;
};
