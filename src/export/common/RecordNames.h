#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The last guard of a directory import file: the directory keeps one record of a name, the last of a file when a
// name comes twice, and tells nobody, so a file that gives two records one name loses an account. Whatever the
// duplicate checks let through, a writer hands every record to a RecordNames as it writes it aside, and asks before
// it puts the file in place whether a record bears a name an earlier record bears; then it places nothing.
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

    // Room for about this many records, so that a file of known size is taken without growing.
    void reserve(std::size_t records);

    // Takes the names of the next record: every value of its first attribute (RecordName), in the file's escaped
    // form. Empty values name nothing.
    void add(QStringView record, Place place);

    // The first record, in the order they were added, that bears a name an earlier record bears, names folded as
    // the directory folds them (without regard to case, in the text as the file's UTF-8 holds it); a record may bear
    // one name twice itself. False when there is none; otherwise *place is where that record came from, *name its
    // first such name as the record bears it, *earlier where the first record of that name came from.
    bool nameTwice(Place* place, QString* name, Place* earlier) const;

    // The form in which the directory compares record names.
    static QString directoryKey(QStringView name);

    // A rule of its own: a record without a usable name. The directory refuses a record whose first name is empty
    // (its first attribute empty, or beginning with ","), and refuses or splits one whose names hold ",", ":" or a
    // line break (an empty name after the first names nothing). Where each record that has no usable name came from,
    // in the order added.
    const std::vector<Place>& unusablyNamed() const { return m_unusablyNamed; }

    // The records of these that bear no name at all (their first attribute empty, or beginning with ","), which
    // the directory refuses whatever their kind; where each came from, in the order added.
    const std::vector<Place>& unnamed() const { return m_unnamed; }

private:
    // A name of a record: the number of its key, its record, its place among the record's names, and where the name
    // lies in m_text.
    struct Name
    {
        quint64 hash;
        quint32 record;
        quint32 order;
        quint32 from;
        quint32 size;
    };
    QStringView textOf(const Name& n) const { return QStringView(m_text.data() + n.from, n.size); }

    // The names side by side in one buffer, so that a district's hundreds of thousands of them cost no heap block
    // each; they are compared only once all are in.
    std::vector<Name> m_names;
    std::vector<char16_t> m_text;
    std::vector<Place> m_places; // of each record
    std::vector<Place> m_unusablyNamed;
    std::vector<Place> m_unnamed;
};

} // namespace exportcommon
