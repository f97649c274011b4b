#include "export/server/ExportGroups.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/common/ExportFormat.h"
#include "export/common/RecordNames.h"
#include "export/common/UnheldCharacters.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"

#include <algorithm>
#include <limits>

namespace exportusers::groups {

namespace {

const QStringList& rowGroups(int row)
{
    static const QStringList none;
    if (row < 0 || row >= Module1::Users.size() || !Module1::Users.at(row))
        return none;
    return Module1::Users.at(row)->Groups;
}

QString key(const QString& name)
{
    return name.toCaseFolded();
}

// Names that the directory would take for one group: the same RecordName, compared without regard to case.
QString recordKey(const QString& name, bool imported)
{
    return foldedName(name, imported).toCaseFolded();
}

// Whether explicit group i has the RecordName of an earlier explicit group: the earlier one's record stands for
// both (every account is a member of each), so that the directory does not receive the name twice.
bool repeatsEarlierExplicit(qsizetype i)
{
    const QString k = recordKey(UsersModule::MOSXGroups.at(i), false);
    for (qsizetype e = 0; e < i; ++e)
        if (recordKey(UsersModule::MOSXGroups.at(e), false) == k)
            return true;
    return false;
}

// The member values of a row, escaped and joined by ",", into text; an empty value is kept as it stands, as the
// directory import tool reads it. False when the row has no member value at all.
bool rowMembers(exportcommon::RecordText& text, int row)
{
    text.clear();
    bool any = false;
    const auto add = [&text, &any](QStringView value) {
        if (any)
            text.append(QChar(u','));
        exportcommon::appendEscaped(text, value);
        any = true;
    };
    const QString& shortNames = UsersModule::cellRef(UsersModule::ASIPShort, row);
    // A single short name, or a list without escaped commas, is taken in place.
    if (Module1::urpt == 0 && !shortNames.contains(u'\\')) {
        if (shortNames.isEmpty()) {
            add(QStringView());
            return any;
        }
        for (const QStringView value : QStringView(shortNames).tokenize(u','))
            add(value);
        return any;
    }
    for (const QString& value : memberValues(row))
        add(value);
    return any;
}

// Adds a row's members (rowMembers: any tells whether it gave one) to a group's membership. Memberships grow by
// inline appends: the groups of a district take hundreds of thousands of them.
void appendMembers(exportcommon::RecordText& membership, bool& hasMember, const exportcommon::RecordText& members,
                   bool any)
{
    if (!any)
        return;
    if (hasMember)
        membership.append(QChar(u','));
    membership.append(members.view());
    hasMember = true;
}

// A group's record, in a buffer kept from group to group.
void buildGroupRecord(exportcommon::RecordText& r, const QString& name, bool imported, qint64 gid, QStringView members)
{
    r.clear();
    exportcommon::appendEscaped(r, foldedName(name, imported));
    r.append(u':');
    exportcommon::appendEscaped(r, name);
    r.append(u':');
    if (gid != 0)
        r.append(kit::DecimalDigits(gid).view());
    r.append(u':');
    r.append(members);
    r.append(u":::");
}

} // namespace

int CollectedGroups::indexOf(const QString& name) const
{
    const auto found = written.constFind(name);
    if (found != written.cend())
        return found.value();
    return index.value(recordKey(name, true), -1);
}

CollectedGroups collectImportedGroups()
{
    QSet<QString> explicitKeys;
    for (const QString& g : UsersModule::MOSXGroups) {
        explicitKeys.insert(key(g));
        explicitKeys.insert(recordKey(g, false));
    }
    CollectedGroups c;
    for (int row = 1; row <= Module1::numofusers; ++row) {
        for (const QString& g : rowGroups(row)) {
            if (g.isEmpty() || c.written.contains(g))
                continue;
            const QString k = recordKey(g, true);
            int at = -1;
            if (!explicitKeys.contains(k) && !explicitKeys.contains(key(g))) {
                const auto found = c.index.constFind(k);
                if (found != c.index.cend()) {
                    at = found.value();
                } else {
                    at = int(c.names.size());
                    c.index.insert(k, at);
                    c.names.append(g);
                }
            }
            c.written.insert(g, at);
        }
        kit::YieldToNextThread();
    }
    return c;
}

QString foldedName(const QString& name, bool imported)
{
    QString f = name.toLower();
    f.remove(u' ');
    f.remove(u'\'');
    f.remove(QChar(0x2019));
    if (imported)
        f.remove(u',');
    f.remove(u'.');
    f.remove(u'-');
    return f;
}

bool groupsHaveRecordNames(QString* why)
{
    QStringList nameless;
    for (const QString& g : UsersModule::MOSXGroups)
        if (foldedName(g, false).isEmpty() && !nameless.contains(g))
            nameless.append(g);
    QSet<QString> seen;
    for (int row = 1; row <= Module1::numofusers; ++row) {
        for (const QString& g : rowGroups(row)) {
            if (g.isEmpty() || seen.contains(g))
                continue;
            seen.insert(g);
            if (foldedName(g, true).isEmpty() && !nameless.contains(g))
                nameless.append(g);
        }
        kit::YieldToNextThread();
    }
    if (nameless.isEmpty())
        return true;
    if (why) {
        constexpr qsizetype Listed = 10;
        QStringList quoted;
        for (qsizetype k = 0; k < nameless.size() && k < Listed; ++k)
            quoted.append(u'"' + nameless.at(k) + u'"');
        QString list = quoted.join(QStringLiteral(", "));
        if (nameless.size() > Listed)
            list += QStringLiteral(" and %1 more").arg(nameless.size() - Listed);
        *why = QStringLiteral("%1 no record name: a group's record name is its name in lower case without blanks, "
                              "\"'\", \"\u2019\", \".\" and \"-\" (and, for the groups of the rows, without \",\"). "
                              "Rename %2 in Setup or in the source.")
                   .arg(nameless.size() == 1 ? QStringLiteral("The group %1 gives").arg(list)
                                             : QStringLiteral("The groups %1 give").arg(list),
                        nameless.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    }
    return false;
}

bool groupIdsInRange(QString* why)
{
    constexpr qint64 MaxId = std::numeric_limits<qint32>::max();
    QStringList problems;
    if (Module1::GID < 0) {
        problems.append(QStringLiteral("The Primary Group ID of Setup is %1.").arg(Module1::GID));
    } else if (Module1::GID == 0) {
        QStringList rows;
        int count = 0;
        for (int row = 1; row <= Module1::numofusers; ++row) {
            const int id = UsersModule::cell(UsersModule::iPrimaryGID, row);
            if (id < 0 && ++count <= 5)
                rows.append(QStringLiteral("row %1 (%2)").arg(row).arg(id));
        }
        if (count > 5)
            rows.append(QStringLiteral("%1 more").arg(count - 5));
        if (count > 0)
            problems.append(QStringLiteral("The Primary Group IDs of %1 are below 0.").arg(rows.join(u", ")));
    }
    if (Module1::DORURExportGroups) {
        qint64 counted = 0; // the explicit groups that take their ID from the counter
        for (qsizetype i = 0; i < UsersModule::MOSXGroups.size(); ++i) {
            if (repeatsEarlierExplicit(i))
                continue;
            const int id = UsersModule::cell(UsersModule::MOSXGIDs, int(i));
            if (id < 0)
                problems.append(
                    QStringLiteral("The group \"%1\" has the ID %2.").arg(UsersModule::MOSXGroups.at(i)).arg(id));
            else if (id == 0)
                ++counted;
        }
        const qint64 start = Module1::GIDStart;
        if (start < 0) {
            problems.append(QStringLiteral("The first group ID is %1.").arg(start));
        } else if (start > 0) {
            // Every group a row names is at most one more ID: only a start near the limit needs the exact count.
            qint64 bound = counted;
            for (int row = 1; row <= Module1::numofusers; ++row)
                bound += rowGroups(row).size();
            if (start + bound - 1 > MaxId) {
                const qint64 last = start + counted + collectImportedGroups().names.size() - 1;
                if (last > MaxId)
                    problems.append(QStringLiteral("The groups would take the IDs %1 to %2.").arg(start).arg(last));
            }
        }
    }
    if (problems.isEmpty())
        return true;
    if (why)
        *why = problems.join(u' ')
               + QStringLiteral(" The directory keeps group IDs from 1 to 2147483647 (0 for none). Change them in "
                                "Setup or in the source.");
    return false;
}

QStringList memberValues(int row)
{
    const QString shortNames = UsersModule::cell(UsersModule::ASIPShort, row);
    if (Module1::urpt == 0)
        return exportcommon::splitValues(shortNames);
    const QString first = exportcommon::splitValues(shortNames).value(0);
    QStringList values;
    values.reserve(Module1::urpt);
    for (int n = 1; n <= Module1::urpt; ++n)
        values.append(Module1::DisplayRepeat(first, n));
    return values;
}

namespace {

// Hands every group's record to sink (a QStringView and the group's name, in order: the explicit groups, then the
// collected ones) until sink returns false. Each record is built in the same buffer, so a district's groups never
// stand in memory at once.
template <typename Sink> void eachGroupRecord(const CollectedGroups& groups, Sink sink)
{
    // Members of every account, for the explicit groups; members by collected group in one pass over the rows.
    exportcommon::RecordText everyone;
    // Every account's short names: room for short names of 15 units, so that the membership of a district's group
    // seldom grows by copying.
    if (!UsersModule::MOSXGroups.isEmpty())
        everyone.reserve(qsizetype(qMax(0, Module1::numofusers)) * 16);
    bool everyoneHasMember = false;
    std::vector<exportcommon::RecordText> members(size_t(groups.names.size()));
    std::vector<char> hasMember(size_t(groups.names.size()), 0);
    std::vector<int> rowIndexes;
    exportcommon::RecordText rowText;
    for (int row = 1; row <= Module1::numofusers; ++row) {
        rowIndexes.clear();
        for (const QString& g : rowGroups(row)) {
            const int i = g.isEmpty() ? -1 : groups.indexOf(g);
            if (i >= 0 && std::find(rowIndexes.begin(), rowIndexes.end(), i) == rowIndexes.end())
                rowIndexes.push_back(i);
        }
        bool rowHasMember = false;
        if (!UsersModule::MOSXGroups.isEmpty() || !rowIndexes.empty())
            rowHasMember = rowMembers(rowText, row);
        if (!UsersModule::MOSXGroups.isEmpty())
            appendMembers(everyone, everyoneHasMember, rowText, rowHasMember);
        for (const int i : rowIndexes) {
            bool has = hasMember[size_t(i)];
            appendMembers(members[size_t(i)], has, rowText, rowHasMember);
            hasMember[size_t(i)] = has;
        }
        kit::YieldToNextThread();
    }

    exportcommon::RecordText record;
    qint64 counter = Module1::GIDStart;
    for (qsizetype i = 0; i < UsersModule::MOSXGroups.size(); ++i) {
        if (repeatsEarlierExplicit(i))
            continue;
        qint64 gid = UsersModule::cell(UsersModule::MOSXGIDs, int(i));
        if (gid == 0 && counter != 0)
            gid = counter++;
        buildGroupRecord(record, UsersModule::MOSXGroups.at(i), false, gid, everyone.view());
        if (!sink(record.view(), UsersModule::MOSXGroups.at(i)))
            return;
        kit::YieldToNextThread();
    }
    for (qsizetype m = 0; m < groups.names.size(); ++m) {
        const qint64 gid = counter != 0 ? counter++ : 0;
        buildGroupRecord(record, groups.names.at(m), true, gid, members[size_t(m)].view());
        if (!sink(record.view(), groups.names.at(m)))
            return;
        kit::YieldToNextThread();
    }
}

} // namespace

std::vector<QString> groupRecords(const CollectedGroups& groups)
{
    std::vector<QString> records;
    records.reserve(size_t(UsersModule::MOSXGroups.size() + groups.names.size()));
    eachGroupRecord(groups, [&records](QStringView record, const QString&) {
        records.push_back(record.toString());
        return true;
    });
    return records;
}

kit::FolderItem groupsFileTarget()
{
    if (!Module1::fimg.isValid())
        Module1::fimg =
            Module1::fim.parent().child(Module1::fim.nameWithoutExtension() + QStringLiteral("-groups.txt"));
    return Module1::fimg;
}

bool writeGroupsFile(const kit::FolderItem& target, QString* error, exportcommon::RecordFile* staged, bool* refused)
{
    const CollectedGroups groups = collectImportedGroups();
    exportcommon::RecordFile own;
    exportcommon::RecordFile& out = staged ? *staged : own;
    if (!out.open(target.path(), error))
        return false;
    out.writeLine(exportcommon::groupsHeader());
    // The groups are distinct by their record names already; the guard makes sure that no name reaches the file
    // twice, whatever a later change to the collection does.
    exportcommon::RecordNames names;
    QStringList groupNames;
    bool whole = true;
    QString unheldIn; // the group whose record holds a character no record can hold
    exportcommon::UnheldCharacter unheld;
    eachGroupRecord(groups, [&](QStringView record, const QString& group) {
        whole = exportcommon::fieldCount(record) == exportcommon::GroupsFieldCount;
        if (!whole)
            return false;
        unheld = exportcommon::unheldCharacter(record);
        if (unheld.field >= 0) {
            unheldIn = group;
            return false;
        }
        names.add(record, {int(groupNames.size()), 0});
        groupNames.append(group);
        out.writeLine(record);
        return true;
    });
    if (!whole) {
        out.cancel();
        if (error)
            *error = QStringLiteral("A group record did not have %1 fields.").arg(exportcommon::GroupsFieldCount);
        return false;
    }
    if (unheld.field >= 0) {
        out.cancel();
        if (error)
            *error = exportcommon::unheldExplanation(QStringLiteral("The group “%1”").arg(unheldIn), unheld,
                                                     exportcommon::groupsHeader());
        if (refused)
            *refused = true;
        return false;
    }
    exportcommon::RecordNames::Place twice, first;
    if (QString taken; names.nameTwice(&twice, &taken, &first)) {
        out.cancel();
        if (error)
            *error = QStringLiteral("The group “%1” would be written with the record name “%2”, which the group “%3” "
                                    "has already: the directory would keep only one of the two groups.")
                         .arg(groupNames.value(twice.row), taken, groupNames.value(first.row));
        if (refused)
            *refused = true;
        return false;
    }
    return staged ? out.stage(error) : out.commit(error);
}

QString previewGroupsText(int row, const CollectedGroups& groups, const QString& explicitText)
{
    QString text = explicitText;
    std::vector<std::pair<int, const QString*>> own;
    for (const QString& g : rowGroups(row)) {
        const int i = g.isEmpty() ? -1 : groups.indexOf(g);
        if (i >= 0)
            own.emplace_back(i, &g);
    }
    std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [i, name] : own) {
        if (!text.isEmpty())
            text += u',';
        text += *name;
    }
    return text;
}

} // namespace exportusers::groups
