#include "accounts/PasswordDerivation.h"

#include "accounts/Module1.h"
#include "accounts/PasswordFormula.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/UsersModule.h"
#include "kit/KitString.h"

#include <cmath>

namespace Module1 {

namespace derivation {

namespace {

// Fixed for good: stored passwords depend on every digit.
constexpr PathConstants builtinPath{
    {7, 3, 5, 2}, 1.7, {11, 4, 9}, 1.31, 0.77, 2.19, 5, 99991.0, 31.7, 0,
};
constexpr PathConstants customPath{
    {5, 9, 2, 6}, 2.3, {7, 13, 3}, 0.93, 1.61, 1.87, 7, 0.0, 0.0, 9973,
};

// 32-bit arithmetic that wraps on overflow.
qint32 wrapAdd(qint32 a, qint32 b)
{
    return qint32(quint32(a) + quint32(b));
}
qint32 wrapSub(qint32 a, qint32 b)
{
    return qint32(quint32(a) - quint32(b));
}
qint32 wrapMul(qint32 a, qint32 b)
{
    return qint32(quint32(a) * quint32(b));
}

// Walks the code points of a text; a lone surrogate counts as the character of its own code.
class CodePoints
{
public:
    explicit CodePoints(const QString& text) : m_units(text.constData()), m_end(text.constData() + text.size()) {}
    bool next(qint32* code)
    {
        if (m_units == m_end)
            return false;
        const QChar c = *m_units++;
        if (c.isHighSurrogate() && m_units != m_end && m_units->isLowSurrogate())
            *code = qint32(QChar::surrogateToUcs4(c, *m_units++));
        else
            *code = c.unicode();
        return true;
    }

private:
    const QChar* m_units;
    const QChar* m_end;
};

// What the weighted passes of a sum need of a text's code points: their total (wrapping), the first, the last two,
// and how many there are.
struct CodeSums
{
    qint32 total = 0;
    qint32 first = 0;
    qint32 last = 0;
    qint32 beforeLast = 0;
    qint32 count = 0;
};

CodeSums codeSums(const QString& text)
{
    CodeSums s;
    CodePoints codes(text);
    for (qint32 code = 0; codes.next(&code); ++s.count) {
        s.total = wrapAdd(s.total, code);
        if (s.count == 0)
            s.first = code;
        s.beforeLast = s.last;
        s.last = code;
    }
    YieldPoint();
    return s;
}

// The three weighted passes that follow the first one of a sum, each over part of the characters: from the 2nd
// (weight a), up to the last but one (weight b), up to the last but two (weight c). Multiplication distributes over
// the wrapping addition, so each pass is its weight times the total of its characters: the whole total less the
// characters it leaves out.
qint32 tailPasses(const CodeSums& s, int a, int b, int c)
{
    if (s.count == 0)
        return 0;
    qint32 sum = wrapMul(wrapSub(s.total, s.first), a);
    sum = wrapAdd(sum, wrapMul(wrapSub(s.total, s.last), b));
    if (s.count >= 2)
        sum = wrapAdd(sum, wrapMul(wrapSub(wrapSub(s.total, s.last), s.beforeLast), c));
    return sum;
}

// The value at which "subtract n once, then as long as the value is not below n" stops. After the first
// subtraction a value of n or more is positive, and the further subtractions leave its remainder by n.
qint32 reduced(qint32 start, qint32 n)
{
    qint32 v = wrapSub(start, n);
    if (n > 0 && v >= n)
        v %= n;
    return v;
}

// A list index from a remainder; a negative remainder (a raw value that wrapped below 0) is taken from the top,
// so that the index stays inside the list.
qint32 indexFromRemainder(qint32 value, qint32 n)
{
    qint32 r = value % n;
    if (r < 0)
        r += n;
    return r + 1;
}

} // namespace

const PathConstants& builtinConstants()
{
    return builtinPath;
}

const PathConstants& customConstants()
{
    return customPath;
}

qint32 toInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value > -2147483649.0 && value < 2147483648.0)
        return qint32(value); // cuts toward zero
    const double whole = std::fmod(std::trunc(value), 4294967296.0);
    return qint32(quint32(qint64(whole)));
}

qint32 nameSum(const QString& text, const PathConstants& c)
{
    const CodeSums s = codeSums(text);
    return wrapAdd(wrapMul(s.total, c.nameWeight[0]), tailPasses(s, c.nameWeight[1], c.nameWeight[2], c.nameWeight[3]));
}

qint32 masterSum(const QString& text, const PathConstants& c)
{
    // The first pass makes its running total whole after every character, so it goes character by character.
    CodePoints codes(text);
    qint32 sum = 0;
    for (qint32 code = 0; codes.next(&code);) {
        sum = toInt32(double(sum) + double(code) * c.masterRealWeight);
        YieldPoint();
    }
    return wrapAdd(sum, tailPasses(codeSums(text), c.masterWeight[0], c.masterWeight[1], c.masterWeight[2]));
}

qint32 firstRaw(qint32 s, qint32 m, const PathConstants& c)
{
    return toInt32(double(s) * c.firstIndexName + double(m) * c.firstIndexMaster);
}

qint32 secondRaw(qint32 s, qint32 m, const PathConstants& c)
{
    return toInt32(double(s) * c.secondIndexName + double(wrapMul(m, c.secondIndexMaster)));
}

Indexes reduceBuiltin(qint32 f, qint32 g, qint32 n, const PathConstants& c)
{
    Indexes out;
    const qint32 v1 = reduced(f, n);
    out.first = v1 < 1 ? 1 : v1;
    const qint32 v2 = reduced(g, n);
    out.seed = toInt32(c.seedConstant - double(v2) * c.seedFactor);
    if (out.seed < 1)
        out.seed = 1;
    out.second = v2 < 1 ? 1 : v2;
    return out;
}

Indexes reduceCustom(qint32 f, qint32 g, qint32 n, const PathConstants& c)
{
    Indexes out;
    out.first = indexFromRemainder(f, n);
    out.seed = g % c.seedModulus + 1;
    out.second = indexFromRemainder(g, n);
    return out;
}

qint32 anyWordIndex(const QStringList& list, qint32 n, qint32 start)
{
    qint32 i = start;
    for (qint32 visited = 0; visited < n; ++visited) {
        const QString& word = UsersModule::cellRef(list, i);
        if (word.size() < WordLengthLimit || kit::Len(word) < WordLengthLimit)
            return i;
        i = i >= n ? 1 : i + 1;
        YieldPoint();
    }
    return start;
}

} // namespace derivation

namespace {

// The master sum is the same for every row of a run: worked out again only when the master password or the path
// changes.
qint32 masterSumOf(const QString& master, const derivation::PathConstants& c)
{
    static QString lastMaster;
    static const derivation::PathConstants* lastPath = nullptr;
    static qint32 lastSum = 0;
    if (lastPath != &c || lastMaster != master) {
        lastSum = derivation::masterSum(master, c);
        lastMaster = master;
        lastPath = &c;
    }
    return lastSum;
}

} // namespace

QString makepassword(const QString& nameText, int row, ValueTags out)
{
    using namespace derivation;
    using UsersModule::cell;
    using UsersModule::cellRef;

    const bool custom = numofwordsCustom >= 1;
    const QStringList& list = custom ? WordsCustom : words;
    const qint32 n = custom ? numofwordsCustom : qMax(numofwords, 0);
    const PathConstants& c = custom ? customConstants() : builtinConstants();

    const qint32 s = nameSum(nameText, c);
    const QString& master = mpass.isEmpty() ? FallbackMasterPassword : mpass;
    const qint32 m = masterSumOf(master, c);
    const qint32 f = firstRaw(s, m, c);
    const qint32 g = secondRaw(s, m, c);
    const Indexes idx = custom ? reduceCustom(f, g, n, c) : reduceBuiltin(f, g, n, c);
    const qint32 third = anyWordIndex(list, n, idx.first);

    const QString& imported = cellRef(UsersModule::ipassword, row);
    QString result;
    if (!oip && !imported.isEmpty()) {
        result = out == ValueTags::Guarded ? GuardTags(imported) : imported;
    } else {
        const QString formula = pwformulation;
        const auto fill = [&](ValueTags tags) {
            return mpsub(idx.seed, cellRef(list, idx.first), cellRef(list, idx.second), cellRef(list, third), nameText,
                         cellRef(UsersModule::ASIPGroupI, row), cellRef(UsersModule::firstname, row),
                         cellRef(UsersModule::lastname, row), formula, cell(UsersModule::uid, row),
                         cellRef(studentID, row), imported, tags, RowValueCase::Lower);
        };
        if (!formula.contains(u'<')) {
            result = formula; // nothing to fill, on either path
        } else if (custom) {
            result = fill(out);
        } else {
            result = preplace(fill(ValueTags::Guarded), row, 0, false);
            if (out == ValueTags::Guarded)
                result = GuardTags(result);
        }
    }
    if (lcap)
        result = kit::Lowercase(std::move(result));
    return result;
}

} // namespace Module1
