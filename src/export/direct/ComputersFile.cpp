#include "export/direct/ComputersFile.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "export/common/DirectoryValue.h"
#include "export/common/ExportFormat.h"
#include "export/common/RecordNames.h"
#include "kit/CoopThread.h"

#include <QSet>

namespace exportdirect {

namespace {

using UsersModule::cell;

// A group name as the directory compares record names: two names of one key are one record there.
QString key(const QString& name)
{
    return exportcommon::RecordNames::directoryKey(name);
}

// The batch text of the set-up with its per-row tags filled for the row, or the row's own value as data: a value of
// the roster is never read for tags (exportcommon::tableText).
QString batchOrRow(const QString& batch, const QStringList& rowValues, int row)
{
    return batch.isEmpty() ? exportcommon::tableText(cell(rowValues, row)) : exportcommon::templateText(batch, row, 0);
}

// The address as the table holds it, taken back to the colons it stands for, so that escaping it for the file
// escapes every colon, also the bare ones of an address the table keeps partly escaped.
QString addressValue(int row)
{
    QString address = exportcommon::tableText(cell(UsersModule::EthernetAddress, row));
    return address.replace(QStringLiteral("\\:"), QStringLiteral(":"));
}

// A member list as the directory reads it: every computer of the group is one value, a computer without a name
// an empty one, so "a", "" and "a" give "a,,a".
struct Members
{
    QString text;
    bool any = false;

    void add(const QString& name)
    {
        if (any)
            text.append(u',');
        exportcommon::appendEscaped(text, name);
        any = true;
    }
};

QString groupRecord(const QString& name, const QString& members)
{
    QString r;
    r.reserve(members.size() + name.size() * 2 + 4);
    exportcommon::appendEscaped(r, name);
    r.append(u':');
    exportcommon::appendEscaped(r, name);
    r.append(u':');
    r.append(members);
    return r;
}

} // namespace

const QString& computersHeader()
{
    static const QString header =
        QStringLiteral("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Computers 6 dsAttrTypeStandard:RecordName "
                       "dsAttrTypeStandard:ENetAddress dsAttrTypeStandard:Keywords dsAttrTypeStandard:Comment "
                       "dsAttrTypeStandard:MCXSettings dsAttrTypeStandard:MCXFlags");
    return header;
}

const QString& computerGroupsHeader()
{
    static const QString header =
        QStringLiteral("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:ComputerGroups 3 dsAttrTypeStandard:RecordName "
                       "dsAttrTypeStandard:RealName dsAttrTypeStandard:GroupMembership");
    return header;
}

QString escapedEthernetAddress(const QString& address)
{
    if (address.contains(QStringLiteral("\\:")) || !address.contains(u':'))
        return address;
    QString escaped = address;
    return escaped.replace(QStringLiteral(":"), QStringLiteral("\\:"));
}

QString recordName(int row)
{
    return exportcommon::storedText(exportcommon::tableText(cell(UsersModule::ComputerName, row)));
}

void buildComputerRecord(QString& r, int row)
{
    using namespace UsersModule;
    r.resize(0);
    exportcommon::appendDirectoryValue(r, exportcommon::tableText(cell(ComputerName, row)));
    r.append(u':');
    exportcommon::appendDirectoryValue(r, addressValue(row));
    r.append(u':');
    const bool batchKeywords = !Module1::DORURKeywords.isEmpty();
    QStringList keywords = exportcommon::splitValues(batchKeywords ? Module1::DORURKeywords : cell(iKeyword, row));
    for (QString& k : keywords)
        k = batchKeywords ? exportcommon::templateText(k, row, 0) : exportcommon::tableText(k);
    exportcommon::appendDirectoryValues(r, keywords);
    r.append(u':');
    // A comment may come with its commas escaped already; taken as the commas they stand for, they are escaped
    // once with the rest.
    QString comment = batchOrRow(Module1::CommentBatch, ASIPComment, row);
    exportcommon::appendDirectoryValue(r, comment.replace(QStringLiteral("\\,"), QStringLiteral(",")));
    r.append(QStringLiteral("::"));
}

QStringList explicitGroups()
{
    QStringList names;
    QSet<QString> keys;
    for (const QString& g : UsersModule::MOSXGroups) {
        if (!keys.contains(key(g))) {
            keys.insert(key(g));
            names.append(g);
        }
    }
    return names;
}

ImportedGroups collectImportedGroups()
{
    QSet<QString> explicitKeys;
    for (const QString& g : UsersModule::MOSXGroups)
        explicitKeys.insert(key(g));
    ImportedGroups c;
    for (int row = 1; row <= Module1::numofusers; ++row) {
        const QString g = cell(UsersModule::ASIPGroupI, row);
        if (!g.isEmpty()) {
            const QString k = key(g);
            if (!c.index.contains(k) && !explicitKeys.contains(k)) {
                c.index.insert(k, int(c.names.size()));
                c.names.append(g);
            }
        }
        kit::YieldToNextThread();
    }
    return c;
}

std::vector<QString> groupRecords(const ImportedGroups& groups)
{
    // One pass over the rows collects the members of every group: all computers for the explicit groups, and the
    // computers of each imported group by its folded name.
    const bool anyExplicit = !UsersModule::MOSXGroups.isEmpty();
    Members everyone;
    std::vector<Members> members(size_t(groups.names.size()));
    for (int row = 1; row <= Module1::numofusers; ++row) {
        const QString name = recordName(row);
        if (anyExplicit)
            everyone.add(name);
        const QString g = cell(UsersModule::ASIPGroupI, row);
        if (!g.isEmpty()) {
            const int i = groups.index.value(key(g), -1);
            if (i >= 0)
                members[size_t(i)].add(name);
        }
        kit::YieldToNextThread();
    }

    std::vector<QString> records;
    const QStringList explicitNames = explicitGroups();
    records.reserve(size_t(explicitNames.size() + groups.names.size()));
    for (const QString& g : explicitNames) {
        records.push_back(groupRecord(g, everyone.text));
        kit::YieldToNextThread();
    }
    for (qsizetype i = 0; i < groups.names.size(); ++i) {
        records.push_back(groupRecord(groups.names.at(i), members[size_t(i)].text));
        kit::YieldToNextThread();
    }
    return records;
}

} // namespace exportdirect
