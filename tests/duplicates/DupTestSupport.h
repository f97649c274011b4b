#pragma once

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "duplicates/DuplicateState.h"

#include <QList>
#include <QString>
#include <QStringList>

// A fresh module state as start-up leaves it (line breaks, report texts, short-name characters) with a table of
// the given user names, short names and full names (row k from element k - 1; missing full names become "Pk").
inline void freshDupTable(const QStringList& usernames, const QStringList& shortnames = {},
                          const QStringList& fullnames = {})
{
    Module1::init();
    Module1::vchr9 = QStringLiteral("\t");
    Module1::vchr10 = QStringLiteral("\n");
    Module1::vchr13 = QStringLiteral("\r");
    Module1::legalsnchars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.");
    Module1::dupinfo = QStringLiteral("No export or preview done yet.");
    Module1::appendreport.clear();
    Module1::duppass = 0;
    Module1::cncld = false;
    Module1::progress = Module1::ProgressFields();
    Module1::setEventPump([] {});
    Module1::setTickSource({});
    const int n = int(qMax(usernames.size(), shortnames.size()));
    Module1::RedimReset();
    Module1::numofusers = n;
    Module1::RedimImport(n);
    for (int k = 1; k <= n; ++k) {
        UsersModule::username[k] = usernames.value(k - 1);
        UsersModule::ASIPShort[k] = shortnames.value(k - 1);
        UsersModule::fullname[k] = fullnames.value(k - 1, QStringLiteral("P%1").arg(k));
    }
}

// Rows 1 to numofusers of an array.
inline QStringList rowsOf(const QStringList& array)
{
    return array.mid(1, Module1::numofusers);
}
inline QList<int> rowsOf(const QList<int>& array)
{
    return array.mid(1, Module1::numofusers);
}

// A report text with its carriage returns shown as "|", so that a failing comparison is readable.
inline QString shown(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('\r'), QLatin1Char('|'));
}
inline QString shown(const kit::LogText& text)
{
    return shown(text.toString());
}
