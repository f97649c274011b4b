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

// A row's value of a value tag as the table or the row gives it, before any tag in it is filled.
QString ownValue(int tag, int row, int repeatNo)
{
    const RowTagEntry& t = rowTags()[size_t(tag)];
    return t.values ? cell(*t.values, row) : t.compute(row, repeatNo);
}

// The values of one row's value tags as the per-row replacement inserts them, each worked out once, when a text
// first asks for it. A value is searched by the later name and value tags of the table, in their order, and by no
// earlier one: a replacement value holding "<uname>" receives the user name, a user name holding "<org>" keeps that
// text. What a tag inserts is guarded: no tag forms across its edges, and a character tag in it stays text, so data
// never becomes a tab, a line break or a colon of the output.
class ChainedValues
{
public:
    ChainedValues(int row, int repeatNo) : m_row(row), m_repeatNo(repeatNo) {}

    // The value of a value tag, its "<" guarded.
    const QString& guarded(int tag)
    {
        if (!m_ready[size_t(tag)]) {
            m_values[size_t(tag)] = filledFrom(ownValue(tag, m_row, m_repeatNo), tag + 1);
            m_ready[size_t(tag)] = true;
        }
        return m_values[size_t(tag)];
    }

private:
    // The text with the value tags from the given one on filled, and every "<" left in it guarded. A mark the text
    // holds already (which real text never does) becomes U+FFFD, so that releasing cannot invent a "<".
    QString filledFrom(const QString& value, int from)
    {
        QString text = value;
        text.replace(QChar(TagGuardMark), QChar(QChar::ReplacementCharacter));
        if (!text.contains(u'<'))
            return text;
        tags::WorkText work(text);
        for (int k = from; k < FirstCharacterTag; ++k)
            work.replaceLazy(rowTags()[size_t(k)].name, false, [&] { return guarded(k); });
        text = work.take();
        text.replace(QChar(u'<'), QChar(TagGuardMark));
        return text;
    }

    int m_row;
    int m_repeatNo;
    std::array<QString, FirstCharacterTag> m_values;
    std::array<bool, FirstCharacterTag> m_ready{};
};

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
    if (IsRowValueTag(tag))
        return ReleaseTags(ChainedValues(row, repeatNo).guarded(tag));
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
        ChainedValues values(row, repeatNo);
        for (int k = 0; k < RowTagCount; ++k) {
            const QStringView name = rowTags()[size_t(k)].name;
            if (IsRowValueTag(k))
                work.replaceLazy(name, false, [&] {
                    const QString& value = values.guarded(k);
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
