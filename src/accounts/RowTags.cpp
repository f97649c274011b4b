#include "accounts/RowTags.h"

#include "accounts/Module1.h"
#include "accounts/TagGuard.h"
#include "accounts/TagText.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"

#include <array>

namespace Module1 {

namespace {

struct ValueTag
{
    QStringView tag;
    const QStringList* values;
};

} // namespace

QString preplace(const QString& input, int row, int repeatNo, bool escape)
{
    using namespace UsersModule;
    tags::WorkText work(input);
    if (work.mayHold(u"<", false)) {
        const std::array<ValueTag, 11> valueTags{{
            {u"<igroup>", &ASIPGroupI},
            {u"<org>", &LDAPorganization},
            {u"<dept>", &LDAPdepartment},
            {u"<building>", &LDAPbuilding},
            {u"<company>", &LDAPcompany},
            {u"<faddress>", &forwardaddress},
            {u"<replacetag1>", &rtag1},
            {u"<replacetag2>", &rtag2},
            {u"<replacetag3>", &rtag3},
            {u"<replacetag4>", &rtag4},
            {u"<replacetag5>", &rtag5},
        }};
        for (const ValueTag& t : valueTags)
            work.replaceLazy(t.tag, false, [&] { return GuardTags(cell(*t.values, row)); });

        work.replaceLazy(u"<sname>", false, [&] {
            QString first = cell(ASIPShort, row);
            const qsizetype comma = first.indexOf(u',');
            if (comma >= 0)
                first.truncate(comma);
            return GuardTags(repeatNo != 0 ? DisplayRepeat(first, repeatNo) : first);
        });
        work.replaceLazy(u"<uname>", false, [&] {
            const QString name = cell(username, row);
            return GuardTags(repeatNo != 0 ? DisplayRepeat(name, repeatNo) : name);
        });

        work.replaceCi(u"<tab>", vchr9);
        work.replaceLazy(u"<linefeed>", false, [] { return QStringLiteral("\\") + vchr10; });
        work.replaceCi(u"<carriagereturn>", vchr13);
        work.replaceCi(u"<colon>", escape ? QStringView(u"\\:") : QStringView(u":"));
    }
    QString text = work.take();
    if (escape) {
        tags::replaceCi(text, u"afp://", u"afp\\://");
        tags::replaceCi(text, u"smb://", u"smb\\://");
    }
    return ReleaseTags(text);
}

} // namespace Module1
