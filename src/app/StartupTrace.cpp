/*
 * Holds the process's one list of start-up steps, created on first call.
 */
#include "app/StartupTrace.h"

QStringList& startupTrace()
{
    static QStringList steps;
    return steps;
}
