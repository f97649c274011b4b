#pragma once

// The table both custom text export benchmarks work on: 200,000 imported users with the 20 columns an export of a
// district takes, the columns chosen in the set-up window, and the table written out for the plain Python scripts
// beside them.

#include "BenchSupport.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/Window1.h"
#include "export/text/FieldLists.h"
#include "export/text/ui/TextSetup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

namespace benchtext {

using bench::cpuNs;

inline constexpr int Rows = 200'000;

inline const QStringList Columns{"<Kavrelund Short Name>",
                                 "<Kavrelund Username>",
                                 "<First Name>",
                                 "<Last Name>",
                                 "<Imported Password>",
                                 "<Kavrelund User ID>",
                                 "<Comment>",
                                 "<Email Address>",
                                 "<Group(s)>",
                                 "<City>",
                                 "<Title>",
                                 "<Department>",
                                 "<Phone Number>",
                                 "<Street>",
                                 "<Postal Code>",
                                 "Class <igroup>",
                                 "<empty>",
                                 "<Imported Server URL>",
                                 "<Student ID>",
                                 "<Organization>"};

// An imported roster as the table builder leaves it (on a module state that is fresh or as start-up left it).
inline void fillTable()
{
    using namespace UsersModule;
    Module1::vchr9 = "\t";
    Module1::vchr10 = "\n";
    Module1::vchr13 = "\r";
    Module1::legalsnchars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
    Module1::RedimReset();
    Module1::RedimImport(Rows);
    Module1::numofusers = Rows;
    Module1::concformat = "<f0> <l0>";
    Module1::ConcFormatS = "<f1><l0>";
    Module1::xlc = true;
    Module1::DORUREmail = "school.example";
    for (int i = 1; i <= Rows; ++i) {
        const QString n = QString::number(i);
        firstname[i] = "Pupil" + n;
        lastname[i] = "Name" + n;
        ipassword[i] = "pw" + n;
        ASIPComment[i] = "Room: " + QString::number(i % 30) + ", east";
        ASIPGroupI[i] = "Class " + QString::number(i % 400);
        Module1::Users[i]->Groups = QStringList{ASIPGroupI[i], "Pupils"};
        LDAPcity[i] = "Kavrelund";
        LDAPtitle[i] = "Pupil";
        LDAPdepartment[i] = "Year " + QString::number(i % 12);
        LDAPphonenumber[i] = "+1 555 " + n;
        LDAPstreet[i] = n + " School Road";
        LDAPpostalcode[i] = "K" + QString::number(i % 900);
        iServerURL[i] = "afp://server.example/Users";
        Module1::studentID[i] = "S" + n;
        LDAPorganization[i] = "Kavrelund District";
    }
}

// The table after the names are formulated, as the Python script reads it: one value per column it fills.
inline bool writeTable(const QString& path)
{
    using namespace UsersModule;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 1; i <= Rows; ++i) {
        const QStringList cells{ASIPShort[i],
                                username[i],
                                firstname[i],
                                lastname[i],
                                ipassword[i],
                                ASIPComment[i],
                                ASIPShort[i] + "@school.example",
                                Module1::Users[i]->Groups.join(','),
                                LDAPcity[i],
                                LDAPtitle[i],
                                LDAPdepartment[i],
                                LDAPphonenumber[i],
                                LDAPstreet[i],
                                LDAPpostalcode[i],
                                ASIPGroupI[i],
                                iServerURL[i],
                                Module1::studentID[i],
                                LDAPorganization[i]};
        block += cells.join('\t').toUtf8() + '\n';
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    return f.write(block) == block.size();
}

// Wall clock and CPU time of one step.
struct Span
{
    qint64 wall = 0;
    qint64 cpu = 0;
};

class Stopwatch
{
public:
    Stopwatch() { m_clock.start(); }
    Span span() const { return {m_clock.nsecsElapsed(), cpuNs() - m_cpu}; }

private:
    QElapsedTimer m_clock;
    qint64 m_cpu = cpuNs();
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The custom text kind's set-up window opened from the Export tab, the columns chosen as a person chooses them: a
// double-click on each tag, the template dropped in. The window is left open for the caller's other choices.
inline TextSetup* chooseColumns(Window1& main)
{
    main.ExportSelPopup()->setListIndex(2);
    main.SetupButton()->click();
    TextSetup* w = TextSetup::existing();
    for (const QString& c : Columns) {
        const int row = int(textexport::ExportFieldRows().indexOf(c));
        if (row >= 0) {
            w->SDelimiterBox()->selectRow(row);
            w->SDelimiterBox_DoubleClick();
        } else {
            w->DDelimiterBox_DropObject(c);
        }
    }
    return w;
}

} // namespace benchtext
