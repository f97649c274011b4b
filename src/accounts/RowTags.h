#pragma once

#include <QString>

namespace Module1 {

// Fills the per-row tags of one account's text with the values of a row of the user table (0 is the scratch row),
// in this order, each found without regard to case:
//   <igroup> <org> <dept> <building> <company> <faddress> <replacetag1>..<replacetag5>
//   <sname>  the first short name (before the first ","), numbered for repeatNo when it is not 0
//   <uname>  the user name, numbered for repeatNo when it is not 0
//   <tab> <carriagereturn>   the bare character
//   <linefeed>               a backslash and a line feed
//   <colon>                  ":" or, with escape, "\:"
//   afp:// smb://            with escape only: "afp\://", "smb\://"
// escape prepares the text for a directory import file. A value inserted by one tag is searched by the later name
// and value tags, but the character tags inside values stay text: data never becomes a tab, a line break or a
// colon of the output. Marks of values guarded by an earlier template function are released at the end.
QString preplace(const QString& text, int row, int repeatNo, bool escape);

} // namespace Module1
