/*
 * Turns menu positions into formula text and shows what the current formulas make of one fixed
 * person. The menu functions look an index up in constant tables, and composeFormula joins the
 * pieces into a template. The sample functions read the shared settings of Module1 and pass the
 * sample person through its formulation functions, so a changed setting must be stored there
 * before a sample is asked for.
 */
#include "accounts/FormulaMenus.h"

#include "accounts/Accents.h"
#include "accounts/Module1.h"
#include "accounts/PasswordFormula.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameTemplate.h"
#include "kit/KitString.h"

#include <array>

namespace accountsrules {

namespace {

// The menus' formula texts, in item order.
constexpr std::array<const char16_t*, 8> kUserNameParts = {u"<f0>", u"<l0>", u"<f1>", u"<i0>",
                                                           u"<g0>", u"<l3>", u"<l6>", u"<l7>"};
constexpr std::array<const char16_t*, 5> kUserNameSeparators = {u"", u".", u"-", u"_", u" "};
constexpr std::array<const char16_t*, 10> kShortNameParts = {u"<u8>", u"<u5>", u"<f0>", u"<l0>", u"<f1>",
                                                             u"<i0>", u"<g0>", u"<l3>", u"<l6>", u"<l7>"};
constexpr std::array<const char16_t*, 3> kShortNameSeparators = {u"", u"-", u"_"};

// Gives an empty text for an index outside the table instead of reading past its end. N comes from
// the array, so a table can gain items without a change here.
template <size_t N> QString itemText(const std::array<const char16_t*, N>& items, int index)
{
    if (index < 0 || size_t(index) >= N)
        return {};
    return QString::fromUtf16(items[size_t(index)]);
}

// The position is the menu index in both directions: caseChangeForIndex(2) gives "uppercase", and
// caseMenuIndexFor finds 2 again from "UPPERCASE".
constexpr std::array<const char*, 4> kCaseChanges = {"none", "lowercase", "uppercase", "titlecase"};

// The sample person.
const QString kFirst = QStringLiteral("Firstname");
const QString kMiddle = QStringLiteral("Middlename");
const QString kLast = QStringLiteral("Lastname");
// Close to the top of a 32-bit int (2147483647), so a longer sample number would need a wider
// type.
constexpr int kUid = 1234567890;
const QString kGroup = QStringLiteral("Group");
const QString kStudentID = QStringLiteral("1234567890");
const QString kImportedShort = QStringLiteral("ishort");

QString sampleFormulatedName()
{
    return Module1::ConcSub(kFirst, kMiddle, kLast, kUid, kGroup, kStudentID);
}

} // namespace

QString userNameFirstPart(int index)
{
    return itemText(kUserNameParts, index);
}

QString userNameSeparator(int index)
{
    return itemText(kUserNameSeparators, index);
}

QString userNameSecondPart(int index)
{
    // "None" shifts the parts by one: index 1 gives "<f0>", index 8 gives "<l7>", and index 9
    // falls outside the table.
    return index <= 0 ? QString() : itemText(kUserNameParts, index - 1);
}

QString shortNameFirstPart(int index)
{
    return itemText(kShortNameParts, index);
}

QString shortNameSeparator(int index)
{
    return itemText(kShortNameSeparators, index);
}

QString shortNameSecondPart(int index)
{
    return index <= 0 ? QString() : itemText(kShortNameParts, index - 1);
}

QString composeFormula(const QString& first, const QString& separator, const QString& second)
{
    return first + separator + second;
}

QString caseChangeForIndex(int index)
{
    if (index < 0 || size_t(index) >= kCaseChanges.size())
        return {};
    return QString::fromLatin1(kCaseChanges[size_t(index)]);
}

int caseMenuIndexFor(const QString& caseChange)
{
    for (size_t i = 0; i < kCaseChanges.size(); ++i)
        if (kit::Same(caseChange, QString::fromLatin1(kCaseChanges[i])))
            return int(i);
    return -1;
}

QString userNameSample()
{
    // The repeat count is known only once the formula has been applied.
    const QString name = sampleFormulatedName();
    // The name is made in its own statement because C++ leaves the order of evaluating arguments
    // open; in one nested call, urpt could be read before the formula has set it.
    return Module1::DisplayRepeat(name, Module1::urpt);
}

QString userNameOptionSample()
{
    QString name = userNameSample();
    if (Module1::removeaccents)
        name = Module1::StripAccents(name);
    return name;
}

QString shortNameSample()
{
    const QString user = sampleFormulatedName();
    // ConcShort takes the last name first, while ConcSub takes the first name first. Both orders
    // consist of QString arguments, so the compiler would not notice a swap.
    QString shortName = Module1::ConcShort(kLast, kMiddle, kFirst, user, kImportedShort, kUid, kGroup, kStudentID, 0);
    if (Module1::urpt != 0)
        shortName = Module1::DisplayRepeat(shortName, Module1::urpt);
    // The filter runs after the repeat has been put in, so it sees the repeat's characters too.
    shortName = Module1::filterSname(shortName);
    if (Module1::xlc)
        shortName = kit::Lowercase(shortName);
    return shortName;
}

QString sampleImportedPassword()
{
    return QStringLiteral("imported");
}

QString passwordSample(const QString& formula)
{
    return Module1::mpsub(1234, QStringLiteral("apricot"), QStringLiteral("watermelon"), QStringLiteral("apple"),
                          QStringLiteral("Username"), kGroup, kFirst, kLast, formula, 1001, QStringLiteral("1000"),
                          sampleImportedPassword());
}

} // namespace accountsrules
