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

// The tag passes of the user-name template, in their order; each value is guarded.
QString tagPasses(const tags::GuardedValue& f, const tags::GuardedValue& m, const tags::GuardedValue& l,
                  const tags::GuardedValue& g, const tags::GuardedValue& d, int uid)
{
    tags::WorkText work(concformat);
    work.replaceLazy(u"<fn>", false, f);
    work.replaceLazy(u"<ln>", false, l);
    work.replaceLazy(u"<l0>", false, l);
    work.replaceLazy(u"<m0>", false, m);
    work.replaceLazy(u"<i0>", false, [&] { return tags::uidWhole(uid); });
    work.replaceLazy(u"<d0>", false, d);
    work.replaceLazy(u"<g0>", false, g);

    work.family(u"<l", false, 9, [&](int n) { return kit::Left(l(), n); });
    if (work.contains(u"<f", false))
        work.replaceLazy(u"<f0>", false, f);
    work.family(u"<f", false, 9, [&](int n) { return kit::Left(f(), n); });
    work.family(u"<m", false, 9, [&](int n) { return kit::Left(m(), n); });
    work.family(u"<i", false, 9, [&](int n) { return tags::uidLast(uid, n); });
    work.family(u"<d", false, 9, [&](int n) { return kit::Right(d(), n); });
    work.family(u"<g", false, 9, [&](int n) { return kit::Left(g(), n); });
    return work.take();
}

} // namespace

QString ConcSub(const QString& first, const QString& middle, const QString& last, int uid, const QString& group,
                const QString& studentID, ValueTags out)
{
    const QString lastValue = rh ? tags::beforeHyphen(last) : last;
    const tags::GuardedValue f(first, true);
    const tags::GuardedValue m(middle, true);
    const tags::GuardedValue l(lastValue, true);
    const tags::GuardedValue g(group, true);
    const tags::GuardedValue d(studentID, true);

    static tags::TemplatePlan plan(
        [](QStringView text, int* tag) { return tags::readLetterTag(text, u"flmidg", u"fl", tag); });
    QString text;
    const bool filled = plan.take(concformat) && plan.fill(text, [&](int tag, QString& store) {
        const int n = tag % 16;
        switch (tag / 16) {
        case u'f':
            return tags::head(f(), n);
        case u'l':
            return tags::head(l(), n);
        case u'm':
            return tags::head(m(), n);
        case u'i':
            store = n == 0 ? tags::uidWhole(uid) : tags::uidLast(uid, n);
            return QStringView(store);
        case u'd':
            return n == 0 ? QStringView(d()) : kit::RightView(d(), n);
        default:
            return tags::head(g(), n);
        }
    });
    if (!filled)
        text = tagPasses(f, m, l, g, d, uid);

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
