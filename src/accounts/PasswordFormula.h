#pragma once

#include "accounts/TagGuard.h"

#include <QString>

// The password formula language (Module1::pwformulation). Tags match byte for byte, in the letter case shown,
// except <p0>, which matches in any case.
//
//   word tags   first word  <fw> <fw0> <fw1>..<fw9>   upper case <FW..>  title case <Fw..>
//               second word <sw> <sw0> <sw1>..<sw9>   upper case <SW..>  title case <Sw..>
//               third word  <aw> <aw0> <aw1>..<aw5>   upper case <AW..>  title case <Aw..>
//   number      <n1>..<n4>  exactly N digits of the number (zeros in front, the last N digits)
//   row tags    <u0> <u1>..<u9> name      <g0>.. group        <f0>.. first name   <l0>.. last name
//               <i0> <uid> user ID, <i1>..<i9> its last N of ten digits
//               <d0>, <d1>..<d9> student ID (last N)           <p0>, <p1>..<p9> imported password
namespace Module1 {

// How mpsub takes the name, group, first and last name: as given, or put in lower case when a tag asks for them
// (a password formula sees them in lower case; most formulas use none of them).
enum class RowValueCase { AsGiven, Lower };

// Fills a password formula with the values its caller derived and took from the row. A user ID of 0 writes
// nothing for <i0> and <uid>, as in user names. Pass ValueTags::Guarded when the result goes through
// Module1::preplace next.
QString mpsub(int number, const QString& word1, const QString& word2, const QString& word3, const QString& name,
              const QString& group, const QString& first, const QString& last, const QString& formula, int uid,
              const QString& studentID, const QString& importedPassword, ValueTags out = ValueTags::Released,
              RowValueCase valueCase = RowValueCase::AsGiven);

} // namespace Module1
