#pragma once

#include "MoverTestSupport.h"
#include "tools/mover/ThreadM.h"

#include <QRegularExpression>

// What the tests of pairs copied at once share: the users pupil01, pupil02, ..., a run of the Mover's worker to its
// end, and the pairs a report names, in its order.
namespace pooltest {

inline QString pupil(int r)
{
    return QStringLiteral("pupil%1").arg(r, 2, 10, QLatin1Char('0'));
}

// The user table of n users pupil01 to pupilNN, each with a full name of its own.
inline void poolUsers(int n)
{
    sizeTable(n);
    for (int r = 1; r <= n; ++r) {
        UsersModule::iusername[r] = UsersModule::ishortname[r] = pupil(r);
        UsersModule::fullname[r] = QStringLiteral("Person %1").arg(r);
    }
    Module1::hasusers = true;
}

inline movertool::RunEnd run(const movertool::Settings& settings)
{
    ThreadM t;
    t.take(settings);
    t.link.DupCheck = {};
    t.link.DupCheckShort = {};
    t.link.now = [] { return QDateTime(QDate(2016, 3, 1), QTime(10, 22, 33)); };
    t.Event_Run();
    return t.result();
}

// The pairs in report order, as their source home's name.
inline QStringList pairsReported(const QString& report)
{
    QStringList pairs;
    static const QRegularExpression block("Matched contents of\r[^\r]*/(pupil[0-9]+)/Documents\r");
    auto it = block.globalMatch(report);
    while (it.hasNext())
        pairs << it.next().captured(1);
    return pairs;
}

} // namespace pooltest
