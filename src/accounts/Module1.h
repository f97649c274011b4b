#pragma once

#include "accounts/UClass.h"

#include <QList>
#include <QString>

#include <memory>

// The application's shared settings and state, read and written directly by
// the functions and workers that need them.
namespace Module1 {

// Line-break characters, set once at start-up before any text is split.
extern QString vchr9;
extern QString vchr10;
extern QString vchr13;

// The characters a short name may hold.
extern QString legalsnchars;

// The user table's row records and size.
extern QList<std::shared_ptr<UClass>> Users;
extern int numofusers;

// Batch defaults of the users export.
extern int GID;
extern int GIDStart;
extern bool DORURHomeShortname;
extern double UIDStart;

// The delimiter of a delimited source.
extern QString delim;

// Duplicate reports.
extern QString dupinfo;
extern QString appendreport;

// Start-up and shut-down guards.
extern bool openingWindow;
extern bool quitting;

// The built-in password word list, elements 1 to numofwords.
extern QStringList words;
extern int numofwords;

// The one-slot alert queue: a second alert before the interface shows the
// first replaces it.
struct AlertSlot
{
    bool pending = false;
    QString message;
    QString explanation;
    int icon = 0; // 0 stop, 1 caution, anything else note
    bool beep = false;
};
extern AlertSlot alert;
void Alert(const QString& message, const QString& explanation, int icon, bool beep);

// Gives every property its initial value; run once before anything else and
// by tests that need a fresh start.
void init();

} // namespace Module1
