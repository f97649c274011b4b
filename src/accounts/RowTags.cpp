#include "accounts/RowTags.h"

#include "accounts/Module1.h"
#include "accounts/TagGuard.h"
#include "accounts/TagText.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"

#include <array>

namespace Module1 {

namespace {

using namespace UsersModule;

QString shortName(int row, int repeatNo)
{
    return DisplayRepeat(firstShortName(row), repeatNo);
}

QString userName(int row, int repeatNo)
{
    return DisplayRepeat(cell(username, row), repeatNo);
}

// One per-row tag: a row's value (an array of the table, or worked out from the row), or a character.
struct RowTagEntry
{
    QStringView name;
    const QStringList* values; // the value tags' array
    QString (*compute)(int row, int repeatNo);
};

const std::array<RowTagEntry, RowTagCount>& rowTags()
{
    static const std::array<RowTagEntry, RowTagCount> table{{
        {u"<igroup>", &ASIPGroupI, nullptr},
        {u"<org>", &LDAPorganization, nullptr},
        {u"<dept>", &LDAPdepartment, nullptr},
        {u"<building>", &LDAPbuilding, nullptr},
        {u"<company>", &LDAPcompany, nullptr},
        {u"<faddress>", &forwardaddress, nullptr},
        {u"<replacetag1>", &rtag1, nullptr},
        {u"<replacetag2>", &rtag2, nullptr},
        {u"<replacetag3>", &rtag3, nullptr},
        {u"<replacetag4>", &rtag4, nullptr},
        {u"<replacetag5>", &rtag5, nullptr},
        {u"<sname>", nullptr, shortName},
        {u"<uname>", nullptr, userName},
        {u"<tab>", nullptr, nullptr},
        {u"<linefeed>", nullptr, nullptr},
        {u"<carriagereturn>", nullptr, nullptr},
        {u"<colon>", nullptr, nullptr},
    }};
    return table;
}

} // namespace

const QStringList& RowTagNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const RowTagEntry& t : rowTags())
            out.append(t.name.toString());
        return out;
    }();
    return names;
}

bool IsRowValueTag(int tag)
{
    return tag >= 0 && tag < FirstCharacterTag;
}

QString RowTagValue(int tag, int row, int repeatNo, bool escape)
{
    if (tag < 0 || tag >= RowTagCount)
        return {};
    const RowTagEntry& t = rowTags()[size_t(tag)];
    if (t.values)
        return cell(*t.values, row);
    if (t.compute)
        return t.compute(row, repeatNo);
    switch (tag) {
    case FirstCharacterTag: // <tab>
        return vchr9;
    case FirstCharacterTag + 1: // <linefeed>
        return QStringLiteral("\\") + vchr10;
    case FirstCharacterTag + 2: // <carriagereturn>
        return vchr13;
    default: // <colon>
        return escape ? QStringLiteral("\\:") : QStringLiteral(":");
    }
}

QString preplace(const QString& input, int row, int repeatNo, bool escape, ValueCommas commas)
{
    tags::WorkText work(input);
    if (work.mayHold(u"<", false)) {
        for (int k = 0; k < RowTagCount; ++k) {
            const QStringView name = rowTags()[size_t(k)].name;
            if (IsRowValueTag(k))
                work.replaceLazy(name, false, [&] {
                    const QString value = GuardTags(RowTagValue(k, row, repeatNo, escape));
                    return commas == ValueCommas::Marked ? MarkValueCommas(value) : value;
                });
            else
                work.replaceLazy(name, false, [&] { return RowTagValue(k, row, repeatNo, escape); });
        }
    }
    QString text = work.take();
    if (escape) {
        tags::replaceCi(text, u"afp://", u"afp\\://");
        tags::replaceCi(text, u"smb://", u"smb\\://");
    }
    return ReleaseTags(text);
}

} // namespace Module1
