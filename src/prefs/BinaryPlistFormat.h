#pragma once

#include "prefs/PlistText.h"

#include <QDateTime>
#include <QTimeZone>

// What the binary property-list reader and writer share: the moment its dates count from.
namespace prefs::bplist::detail {

using prefs::sameText;

// Binary dates are seconds since the start of 2001, universal time.
inline QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

} // namespace prefs::bplist::detail
