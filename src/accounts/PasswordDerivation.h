#pragma once

#include "accounts/TagGuard.h"

#include <QString>
#include <QStringList>

// Password derivation. A password is the row's imported password or the password formula (Module1::pwformulation)
// filled with words of a word list and digits of a number. Words and number are not random: they come from
// weighted character sums of the name text and of the master password, so equal inputs always give the same
// password, and an administrator can make a class's passwords again from the same names and master password.
namespace Module1 {

// The password of one row (0 is the scratch row) derived from nameText and the master password (Module1::mpass, or
// Module1::FallbackMasterPassword while that is empty), or the row's imported password while
// imported passwords are kept (Module1::oip false). With the administrator's word list (Module1::numofwordsCustom
// at least 1) the words come from that list, else from the built-in one; each has its own derivation constants.
// On the built-in path the per-row tags of the result are filled (Module1::preplace); on the custom path they
// stay as written, for a caller that fills them in the whole record. Pass ValueTags::Guarded when the result
// goes into a record that Module1::preplace fills next.
QString makepassword(const QString& nameText, int row, ValueTags out = ValueTags::Released);

namespace derivation {

// The constants of one derivation path. Changing any of them changes every password derived on that path.
struct PathConstants
{
    int nameWeight[4];       // name sum: all characters, from the 2nd, up to the last but one, up to the
                             // last but two
    double masterRealWeight; // master sum, running total made whole after every character
    int masterWeight[3];     // master sum: from the 2nd, up to the last but one, up to the last but two
    double firstIndexName;   // F = S * firstIndexName + M * firstIndexMaster
    double firstIndexMaster;
    double secondIndexName; // G = S * secondIndexName + (M * secondIndexMaster, in 32-bit arithmetic)
    int secondIndexMaster;
    double seedConstant; // built-in path: seed = seedConstant - reduced G * seedFactor
    double seedFactor;
    int seedModulus; // custom path: seed = G mod seedModulus + 1
};

const PathConstants& builtinConstants();
const PathConstants& customConstants();

// Words shorter than this many characters can be the third ("any") word.
constexpr int WordLengthLimit = 7;

// A real value made a 32-bit integer: cut toward zero, then wrapped into the 32-bit range.
qint32 toInt32(double value);

// The weighted character sums (32-bit, wrapping); characters are Unicode code points.
qint32 nameSum(const QString& text, const PathConstants& c);
qint32 masterSum(const QString& text, const PathConstants& c);

// The two raw values F and G of a name sum S and a master sum M.
qint32 firstRaw(qint32 s, qint32 m, const PathConstants& c);
qint32 secondRaw(qint32 s, qint32 m, const PathConstants& c);

struct Indexes
{
    qint32 first = 0;  // i1
    qint32 second = 0; // i2
    qint32 seed = 0;
};

// The built-in path's reduction of F and G by the list size n: the result of subtracting n once and then as long
// as the value is not below n, worked out in one step. n 0 (a list that failed to load) stops after the first
// subtraction, so the derivation always ends.
Indexes reduceBuiltin(qint32 f, qint32 g, qint32 n, const PathConstants& c);
// The custom path's indexes by remainders (n at least 1).
Indexes reduceCustom(qint32 f, qint32 g, qint32 n, const PathConstants& c);

// The any-word index: the first entry from start on (wrapping after n to 1) shorter than WordLengthLimit; start
// itself when no entry is, or when the list is empty.
qint32 anyWordIndex(const QStringList& list, qint32 n, qint32 start);

} // namespace derivation

} // namespace Module1
