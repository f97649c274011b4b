#include "table/HeadingRules.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "kit/KitString.h"

#include <QHash>

#include <cmath>
#include <utility>

namespace usertable {

namespace {

using namespace UsersModule;

HeadingRule text(const char* heading, RuleKind kind, QStringList* array)
{
    return HeadingRule{QString::fromLatin1(heading), kind, array, nullptr};
}

HeadingRule number(const char* heading, RuleKind kind, QList<int>* array)
{
    return HeadingRule{QString::fromLatin1(heading), kind, nullptr, array};
}

QList<HeadingRule> makeRules()
{
    const RuleKind T = RuleKind::Trimmed;
    const RuleKind A = RuleKind::AsRead;
    return {
        text("First Name", T, &firstname),
        text("Middle Name", T, &middlename),
        text("Last Name", T, &lastname),
        text("Full Name", T, &fullname),
        text("Username", T, &iusername),
        text("Real Name", T, &iusername),
        text("Short Name", T, &ishortname),
        text("Generated UID", T, &GUID),
        text("Password", T, &ipassword),
        text("Password Type", RuleKind::PasswordType, &passwordtype),
        text("Password Policy Options", A, &PasswordPolicyOptions),
        text("Expire", A, &LDAPExpire),
        text("Change", A, &LDAPChange),
        text("Forward Address", T, &forwardaddress),
        text("Home Directory Quota", A, &HomeDirectoryQuota),
        text("Mail Attribute", A, &MailAttribute),
        text("MCX Settings", A, &MCXSettings),
        text("MCX Flags", A, &MCXFlags),
        text("Group(s)", RuleKind::Groups, &ASIPGroupI),
        number("Primary Group ID", RuleKind::PrimaryGroupID, &iPrimaryGID),
        number("User ID", RuleKind::UserID, &uid),
        text("Comment", A, &ASIPComment),
        text("Keywords separated by ,", A, &iKeyword),
        text("Picture Path", T, &iPicturePath),
        text("Print Service User Data", A, &PrintServiceUserData),
        text("Shell Path", T, &iShellPath),
        text("Server URL", RuleKind::ServerURL, &iServerURL),
        text("URL Path", T, &ipath),
        text("NFS Path", T, &iNFSPath),
        text("Student ID", T, &Module1::studentID),
        text("Title", T, &LDAPtitle),
        text("Organization", T, &LDAPorganization),
        text("Department", T, &LDAPdepartment),
        text("Building", T, &LDAPbuilding),
        text("Company", T, &LDAPcompany),
        text("Phone Number", T, &LDAPphonenumber),
        text("Mobile Number", T, &LDAPmobilenumber),
        text("Fax Number", T, &LDAPfaxnumber),
        text("Pager Number", T, &LDAPpagernumber),
        text("Email Address", T, &LDAPemailaddress),
        text("Street", T, &LDAPstreet),
        text("City", T, &LDAPcity),
        text("State", T, &LDAPstate),
        text("Country", T, &LDAPcountry),
        text("Postal Code", T, &LDAPpostalcode),
        text("SMB Home", T, &LDAPSMBHome),
        text("SMB Home Drive", T, &LDAPSMBHomeDrive),
        text("SMB Profile Path", T, &LDAPSMBProfilePath),
        text("SMB Script Path", T, &LDAPSMBScriptPath),
        text("Weblog URI", T, &LDAPWeblog),
        text("IM Handle", T, &LDAPChat),
        text("Services Locator", A, &LDAPServicesLocator),
        text("URL", T, &LDAPURL),
        text("Computer Name", T, &ComputerName),
        text("Ethernet Address", T, &EthernetAddress),
        text("<replacetag1>", T, &rtag1),
        text("<replacetag2>", T, &rtag2),
        text("<replacetag3>", T, &rtag3),
        text("<replacetag4>", T, &rtag4),
        text("<replacetag5>", T, &rtag5),
    };
}

// A yield of the rule loops, which also tells whether the table is still the one the loop was given.
class Yield
{
public:
    Yield() : m_sizing(Module1::RedimCount()) {}
    bool operator()() const
    {
        Module1::YieldPoint();
        return Module1::RedimCount() == m_sizing;
    }

private:
    quint64 m_sizing;
};

QString stored(const HeadingRule& rule, Pass pass, QString value)
{
    switch (rule.kind) {
    case RuleKind::Trimmed:
        return pass == Pass::Build ? std::move(value).trimmed() : value;
    case RuleKind::PasswordType:
        return storedPasswordType(value);
    case RuleKind::ServerURL:
        if (pass == Pass::Rebuild)
            return value;
        value.replace(QStringLiteral("afp<colon>//"), QStringLiteral("afp://"), Qt::CaseInsensitive);
        return pass == Pass::Build ? std::move(value).trimmed() : value;
    default:
        return value;
    }
}

// The group lists of the records whose group field is one group: records naming the same group share one list
// (and its text), copy on write keeping a record apart once its list changes. Rosters name a few classes over and
// over; when the fields seldom repeat, the lookups stop paying and the lists are made one by one.
class SingleGroups
{
public:
    QStringList listOf(const QString& group)
    {
        if (!m_sharing)
            return QStringList{group};
        ++m_lookups;
        const auto found = m_lists.constFind(group);
        if (found != m_lists.cend()) {
            ++m_hits;
            return found.value();
        }
        QStringList list{group};
        m_lists.insert(group, list);
        if (m_lookups == 4096 && m_hits < m_lookups / 2) {
            m_sharing = false;
            m_lists.clear();
        }
        return list;
    }

private:
    QHash<QString, QStringList> m_lists;
    qsizetype m_lookups = 0;
    qsizetype m_hits = 0;
    bool m_sharing = true;
};

// The grid's cell of a row's groups: one group is its own text, several are joined by ",".
QString cellOf(const UClass& record)
{
    return record.Groups.size() == 1 ? record.Groups.constFirst() : record.Groups.join(u',');
}

// Fills the groups from the values; split tells whether a value holds several groups separated by ",".
bool applyGroups(int column, Pass pass, bool split, const ValueSource& values, int first, int last, const Yield& yield)
{
    SingleGroups singles;
    // An empty field is its own only part (what splitting it gives): the rows without groups share that list.
    const QStringList nullParts{QString()};
    const QStringList emptyParts{QStringLiteral("")};
    // Over every row the grid's cells are written once the column is done: when every row has one group, the
    // column is UsersModule::ASIPGroupI itself, shared, as with the other rules.
    const bool wholeColumn = first == 1 && last == Module1::ImportMatrix.ubound(1) &&
                             UsersModule::ASIPGroupI.size() == last + 1;
    bool oneGroupEach = true;
    for (int r = first; r <= last; ++r) {
        QString field = values.value(r);
        if (pass == Pass::Build)
            field = std::move(field).trimmed();
        UsersModule::ASIPGroupI[r] = field;
        std::shared_ptr<UClass>& record = Module1::Users[r];
        if (!record)
            record = std::make_shared<UClass>();
        const bool yieldPerPart = !field.isEmpty();
        // A field of one group is its only part: the list shares the field's text rather than a copy of it.
        const QStringList parts = !yieldPerPart                     ? (field.isNull() ? nullParts : emptyParts)
                                  : !split || !field.contains(u',') ? singles.listOf(field)
                                                                    : field.split(u',');
        // A record without groups takes the split list itself rather than a copy of its parts.
        if (record->Groups.isEmpty())
            record->Groups = parts;
        else
            record->Groups.append(parts);
        for (qsizetype k = 0; yieldPerPart && k < parts.size(); ++k) {
            if (!yield())
                return false;
        }
        // One group is its own text: the cell shares it instead of a joined copy.
        if (!wholeColumn)
            Module1::ImportMatrix.set(r, column, cellOf(*record));
        oneGroupEach = oneGroupEach && record->Groups.size() == 1;
        UsersModule::ASIPGroupI[r] = record->Groups.constFirst();
        if (!yield())
            return false;
    }
    if (wholeColumn && !(oneGroupEach && Module1::ImportMatrix.shareColumn(column, UsersModule::ASIPGroupI)))
        for (int r = first; r <= last; ++r)
            Module1::ImportMatrix.set(r, column, cellOf(*Module1::Users.at(r)));
    return true;
}

} // namespace

const QList<HeadingRule>& headingRules()
{
    static const QList<HeadingRule> rules = makeRules();
    return rules;
}

const HeadingRule* ruleFor(const QString& heading)
{
    for (const HeadingRule& rule : headingRules())
        if (kit::Same(rule.heading, heading))
            return &rule;
    return nullptr;
}

const HeadingRule* rebuildRuleFor(const QString& heading)
{
    static const HeadingRule folderGroup{QStringLiteral("Group"), RuleKind::FolderGroup, &UsersModule::ASIPGroupI};
    if (kit::Same(heading, folderGroup.heading))
        return &folderGroup;
    return ruleFor(heading);
}

QString storedPasswordType(const QString& value)
{
    if (kit::Same(value, QStringLiteral("crypt")) || kit::Same(value, QStringLiteral("encrypted")))
        return value;
    return QStringLiteral("ClearText");
}

qint32 numberAtStart(const QString& text)
{
    const double value = kit::Val(text);
    if (!std::isfinite(value))
        return 0;
    if (value > -2147483649.0 && value < 2147483648.0)
        return qint32(value);
    const double whole = std::fmod(std::trunc(value), 4294967296.0);
    return qint32(quint32(qint64(whole)));
}

bool numberInRange(const QString& text)
{
    const double value = kit::Val(text);
    return std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0;
}

bool groupIdInRange(const QString& text)
{
    const double value = kit::Val(text);
    return std::isfinite(value) && value > -1.0 && value < 2147483648.0;
}

namespace {

struct RefusedIds
{
    int count = 0;
    QStringList first; // the first few, as the alert names them
};

RefusedIds& refused(IdKind kind)
{
    static RefusedIds userIds;
    static RefusedIds groupIds;
    return kind == IdKind::User ? userIds : groupIds;
}

// The sentence of the alert on the refused IDs of one kind; empty when there are none.
QString refusedSentence(const RefusedIds& ids, IdKind kind)
{
    if (ids.count == 0)
        return {};
    QString listed = ids.first.join(QStringLiteral(", "));
    if (ids.count > ids.first.size())
        listed += QStringLiteral(" and %1 more").arg(ids.count - ids.first.size());
    const bool user = kind == IdKind::User;
    const QString name = user ? QStringLiteral("User ID") : QStringLiteral("Primary Group ID");
    return QStringLiteral("%1 outside %2, the range of %3; %4 no %5: %6.")
        .arg(ids.count == 1 ? QStringLiteral("1 %1 is").arg(name)
                            : QStringLiteral("%1 %2s are").arg(ids.count).arg(name),
             user ? QStringLiteral("-2147483648 to 2147483647") : QStringLiteral("0 to 2147483647"),
             user ? QStringLiteral("user IDs") : QStringLiteral("group IDs"),
             ids.count == 1 ? QStringLiteral("its row has") : QStringLiteral("their rows have"), name, listed);
}

} // namespace

void refuseId(int row, const QString& value, IdKind kind)
{
    RefusedIds& ids = refused(kind);
    ++ids.count;
    if (ids.first.size() < 5)
        ids.first << QStringLiteral("row %1 \"%2\"").arg(row).arg(value);
}

void clearRefusedIds()
{
    refused(IdKind::User) = RefusedIds();
    refused(IdKind::PrimaryGroup) = RefusedIds();
}

void reportRefusedIds()
{
    const RefusedIds userIds = std::exchange(refused(IdKind::User), RefusedIds());
    const RefusedIds groupIds = std::exchange(refused(IdKind::PrimaryGroup), RefusedIds());
    if (userIds.count == 0 && groupIds.count == 0)
        return;
    constexpr int cautionIcon = 1;
    QStringList sentences;
    for (const QString& s : {refusedSentence(userIds, IdKind::User), refusedSentence(groupIds, IdKind::PrimaryGroup)})
        if (!s.isEmpty())
            sentences.append(s);
    Module1::Alert(userIds.count != 0 ? QStringLiteral("Some User IDs were left out.")
                                      : QStringLiteral("Some Primary Group IDs were left out."),
                   sentences.join(u' '), cautionIcon, false);
}

bool trimsInBuild(const HeadingRule& rule)
{
    return rule.kind == RuleKind::Trimmed || rule.kind == RuleKind::ServerURL || rule.kind == RuleKind::Groups ||
           rule.kind == RuleKind::FolderGroup;
}

QString idText(qint32 value)
{
    // Most rows of a column without IDs hold 0: they share one text.
    static const QString zero = QStringLiteral("0");
    return value == 0 ? zero : QString::number(value);
}

bool applyRule(const HeadingRule& rule, int column, Pass pass, const ValueSource& values, int first, int last)
{
    if (first < 1)
        first = 1;
    if (last < first)
        return true;
    // The caller sized the table for these rows; a shorter array means it was sized again under the caller.
    if ((rule.strings && rule.strings->size() <= last) || (rule.integers && rule.integers->size() <= last) ||
        Module1::Users.size() <= last)
        return false;
    const Yield yield;
    if (rule.kind == RuleKind::Groups || rule.kind == RuleKind::FolderGroup)
        return applyGroups(column, pass, rule.kind == RuleKind::Groups, values, first, last, yield);
    if (rule.integers) {
        QList<int>& array = *rule.integers;
        for (int r = first; r <= last; ++r) {
            // A source's fields are read once each, in order.
            const QString read = values.value(r);
            QString value = read;
            if (rule.kind == RuleKind::UserID && pass != Pass::Rebuild)
                value.remove(u'-');
            if (rule.kind == RuleKind::UserID && !numberInRange(value)) {
                refuseId(r, read);
                array[r] = 0;
            } else if (rule.kind == RuleKind::PrimaryGroupID && !groupIdInRange(value)) {
                refuseId(r, read, IdKind::PrimaryGroup);
                array[r] = 0;
            } else {
                array[r] = numberAtStart(value);
            }
            Module1::ImportMatrix.set(r, column, idText(array[r]));
            if (!yield())
                return false;
        }
        return true;
    }
    QStringList& array = *rule.strings;
    // A rule over every row makes the grid's column the array itself, shared, once the array is filled; only the
    // grid fill reads the cells, and it runs after the build.
    const bool wholeColumn = first == 1 && last == Module1::ImportMatrix.ubound(1) && array.size() == last + 1;
    for (int r = first; r <= last; ++r) {
        QString value = stored(rule, pass, values.value(r));
        // An empty value over an empty element changes nothing: the array keeps sharing its empty elements.
        if (!value.isNull() || !array.at(r).isNull())
            array[r] = std::move(value);
        if (!wholeColumn)
            Module1::ImportMatrix.set(r, column, array[r]);
        if (!yield())
            return false;
    }
    if (wholeColumn && !Module1::ImportMatrix.shareColumn(column, array))
        for (int r = first; r <= last; ++r)
            Module1::ImportMatrix.set(r, column, array.at(r));
    return true;
}

} // namespace usertable
