#include "accounts/Accents.h"

#include <array>

namespace Module1 {

namespace {

struct Pair
{
    char16_t letter;
    const char* replacement;
};

// The folding table in its order of application. Every replacement is plain ASCII without a letter of the table,
// so no pair can make a match for a later one and one pass over the text gives the same result as 51 passes.
constexpr std::array<Pair, 51> pairs{{
    {u'\u00E1', "a"},  {u'\u00E0', "a"},  {u'\u00E2', "a"},  {u'\u00E4', "ae"}, {u'\u00E3', "a"},  {u'\u00E5', "a"},
    {u'\u00E7', "c"},  {u'\u00E9', "e"},  {u'\u00E8', "e"},  {u'\u00EA', "e"},  {u'\u00EB', "e"},  {u'\u00ED', "i"},
    {u'\u00EC', "i"},  {u'\u00EE', "i"},  {u'\u00EF', "i"},  {u'\u00F1', "n"},  {u'\u00F3', "o"},  {u'\u00F2', "o"},
    {u'\u00F4', "o"},  {u'\u00F6', "oe"}, {u'\u00F5', "o"},  {u'\u00FA', "u"},  {u'\u00F9', "u"},  {u'\u00FB', "u"},
    {u'\u00FC', "ue"}, {u'\u00C2', "A"},  {u'\u00CA', "E"},  {u'\u00C1', "A"},  {u'\u00CB', "E"},  {u'\u00C8', "E"},
    {u'\u00CD', "I"},  {u'\u00CE', "I"},  {u'\u00CF', "I"},  {u'\u00CC', "I"},  {u'\u00D3', "O"},  {u'\u00D4', "O"},
    {u'\u00D2', "O"},  {u'\u00DA', "U"},  {u'\u00DB', "U"},  {u'\u00D9', "U"},  {u'\u00C4', "Ae"}, {u'\u00C5', "A"},
    {u'\u00C7', "C"},  {u'\u00C9', "E"},  {u'\u00D1', "N"},  {u'\u00D6', "Oe"}, {u'\u00DC', "Ue"}, {u'\u00C0', "A"},
    {u'\u00C3', "A"},  {u'\u00D5', "O"},  {u'\u00DF', "ss"},
}};

// Replacement by code point for U+00C0 to U+00FF; null where the letter is not in the table.
struct Lookup
{
    std::array<const char*, 64> byIndex{};
    constexpr Lookup()
    {
        for (const Pair& p : pairs)
            byIndex[p.letter - 0xC0] = p.replacement;
    }
};
constexpr Lookup lookup;

bool hasCombiningAccent(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0300 && c.unicode() <= 0x036F)
            return true;
    return false;
}

} // namespace

QString StripAccents(const QString& input)
{
    const QString text = hasCombiningAccent(input) ? input.normalized(QString::NormalizationForm_C) : input;
    qsizetype i = 0;
    while (i < text.size() &&
           !(text[i].unicode() >= 0xC0 && text[i].unicode() <= 0xFF && lookup.byIndex[text[i].unicode() - 0xC0]))
        ++i;
    if (i == text.size())
        return text;
    QString out;
    out.reserve(text.size() + 8);
    out += QStringView(text).left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* r = c >= 0xC0 && c <= 0xFF ? lookup.byIndex[c - 0xC0] : nullptr;
        if (r)
            out += QLatin1String(r);
        else
            out += QChar(c);
    }
    return out;
}

} // namespace Module1
