#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

// The last guard of a directory import file: the directory keeps one record of a name, the last of a file when a
// name comes twice, and tells nobody, so a file that gives two records one name loses an account. Whatever the
// duplicate checks let through, a writer hands every record to a RecordNames before it writes it, and writes
// nothing of a file once a record is refused.
namespace exportcommon {

class RecordNames
{
public:
    // Where a record comes from, as the writer counts: a row of the table and, in repeat mode, the repeat (0
    // otherwise), or a group's place.
    struct Place
    {
        int row = 0;
        int repeat = 0;
    };

    // Takes the names of a record: every value of its first attribute (RecordName), in the file's escaped form.
    // False when one of them is the name of an earlier record, folded as the directory folds names (without regard
    // to case, in the text as the file's UTF-8 holds it): *name is that name, *earlier where its first record came
    // from. A record may hold a name twice itself; empty values name nothing.
    bool admit(QStringView record, Place place, QString* name, Place* earlier);

    // The form in which the directory compares record names.
    static QString directoryKey(QStringView name);

private:
    QHash<QString, Place> m_names;
};

} // namespace exportcommon
