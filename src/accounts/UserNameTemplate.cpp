#include "accounts/UserNameTemplate.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/TagText.h"
#include "kit/KitString.h"

namespace Module1 {

namespace {

// The repeat tag: the first "<r" of the text, ended by the first ">" among the 2nd to 4th characters after it.
// Its count is the run of digits at the start of the text between; any other count text counts 0. Returns the
// count and, when it is not 0, the tag's place in *at and *length.
int findRepeatTag(const QString& text, qsizetype* at, qsizetype* length)
{
    const qsizetype start = tags::findCi(text, u"<r");
    if (start < 0)
        return 0;
    qsizetype end = -1;
    for (qsizetype k = start + 3; k <= start + 5 && k < text.size(); ++k) {
        if (text[k] == u'>') {
            end = k;
            break;
        }
    }
    if (end < 0)
        return 0;
    int count = 0;
    for (qsizetype k = start + 2; k < end && text[k] >= u'0' && text[k] <= u'9'; ++k)
        count = count * 10 + (text[k].unicode() - u'0');
    *at = start;
    *length = end - start + 1;
    return count;
}

void setDupNumberBox(bool repeatInForce)
{
    const CheckBoxState before = DupNumberBox;
    if (repeatInForce) {
        DupNumberBox.value = false;
        DupNumberBox.enabled = false;
    } else {
        DupNumberBox.enabled = true;
    }
    if ((before.value != DupNumberBox.value || before.enabled != DupNumberBox.enabled) && DupNumberBoxChanged)
        DupNumberBoxChanged();
}

// The first-name family of user names: "<f0>" once more when the template still holds a first-name tag, then the
// numbered tags.
void userNameFirstNames(tags::WorkText& work, const tags::LetterValues& values, int)
{
    const tags::GuardedValue& f = *values.f;
    if (work.contains(u"<f", false))
        work.replaceLazy(u"<f0>", false, f);
    work.family(u"<f", false, 9, [&](int n) { return kit::Left(f(), n); });
}

// The user-name language: the plan of its tags, its whole tags and families in the order of its passes.
const tags::LetterLanguage& userNameLanguage()
{
    static tags::TemplatePlan plan(
        [](QStringView text, int* tag) { return tags::readLetterTag(text, u"flmidg", u"fl", tag); });
    static const tags::LetterLanguage userNames{plan,
                                                {{u"<fn>", u'f'},
                                                 {u"<ln>", u'l'},
                                                 {u"<l0>", u'l'},
                                                 {u"<m0>", u'm'},
                                                 {u"<i0>", u'i'},
                                                 {u"<d0>", u'd'},
                                                 {u"<g0>", u'g'}},
                                                u"lfmidg",
                                                userNameFirstNames};
    return userNames;
}

} // namespace

QString ConcSub(const QString& first, const QString& middle, const QString& last, int uid, const QString& group,
                const QString& studentID, ValueTags out)
{
    const QString lastValue = rh ? tags::beforeHyphen(last) : last;
    const tags::GuardedValue f(first);
    const tags::GuardedValue m(middle);
    const tags::GuardedValue l(lastValue);
    const tags::GuardedValue g(group);
    const tags::GuardedValue d(studentID);

    tags::LetterValues values;
    values.f = &f;
    values.l = &l;
    values.m = &m;
    values.g = &g;
    values.d = &d;
    values.uid = uid;
    QString text = tags::fillLetterTags(userNameLanguage(), concformat, values, 0);

    qsizetype at = 0;
    qsizetype length = 0;
    urpt = findRepeatTag(text, &at, &length);
    if (urpt != 0)
        text.replace(at, length, QStringLiteral("<r>"));
    setDupNumberBox(urpt != 0);

    if (kit::Same(casechange, QStringLiteral("lowercase")))
        text = kit::Lowercase(text);
    else if (kit::Same(casechange, QStringLiteral("uppercase")))
        text = kit::Uppercase(text);
    else if (kit::Same(casechange, QStringLiteral("titlecase")))
        text = kit::Titlecase(text);

    return out == ValueTags::Guarded ? text : ReleaseTags(text);
}

QString DisplayRepeat(const QString& name, int n)
{
    if (n == 0)
        return name;
    const int width = fd == 1 ? 2 : fd == 2 ? 3 : 1;
    QString number = QString::number(n);
    if (n > 0 && number.size() < width)
        number = number.rightJustified(width, u'0');
    if (urpt == 0)
        return name + number;
    QString text = name;
    tags::replaceCi(text, u"<r>", number);
    return text;
}

} // namespace Module1
