#pragma once

#include "accounts/TagGuard.h"

#include <QString>

// The user-name template language. A template (Module1::concformat) is literal text with tags in angle brackets
// for the person's first, middle and last name, user ID, student ID and group, and one repeat tag that makes every
// person yield several accounts. Tags are found without regard to case.
//
//   <fn> <f0>  first name            <f1>..<f9>  its first N characters
//   <ln> <l0>  last name (*)         <l1>..<l9>  its first N characters
//   <m0>       middle name           <m1>..<m9>  its first N characters
//   <i0>       user ID, decimal      <i1>..<i9>  last N characters of the ID written with ten digits
//   <d0>       student ID            <d1>..<d9>  its last N characters
//   <g0>       group                 <g1>..<g9>  its first N characters
//   <r..>      repeat tag: "<r", one to three characters read as a number, ">"
//   (*) up to its first "-" while Module1::rh is set
namespace Module1 {

// Formulates one user name from the template. Sets Module1::urpt to the count of the template's repeat tag (0 for
// none) and leaves the placeholder "<r>" where the tag stood; locks Module1::DupNumberBox while a repeat tag is in
// force. A uid of 0 (no imported ID) writes nothing for "<i0>" and ten zeros for the numbered ID tags. Values are
// data: tag text in them is never read as a repeat tag, nor (after the per-row replacement) as a character tag.
// Pass ValueTags::Guarded when the result goes through Module1::preplace next.
QString ConcSub(const QString& first, const QString& middle, const QString& last, int uid, const QString& group,
                const QString& studentID, ValueTags out = ValueTags::Released);

// Numbers one account of a repeat: with n 0 the name as it is; otherwise the number n (at least Module1::fd + 1
// digits, zeros in front, never cut) in place of every "<r>" of the name while Module1::urpt is not 0, or appended
// to the name while it is 0.
QString DisplayRepeat(const QString& name, int n);

} // namespace Module1
