#pragma once

#include <QStringList>

// The steps of the start-up as they ran, in order; tests read it to check the
// order of the start-up sequence.
inline QStringList& startupTrace()
{
    static QStringList steps;
    return steps;
}
