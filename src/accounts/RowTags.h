#pragma once

#include "accounts/TagGuard.h"

#include <QString>
#include <QStringList>

namespace Module1 {

// The per-row tags in the order preplace fills them: eleven value tags ("<igroup>" to "<replacetag5>"), "<sname>"
// and "<uname>", then the four character tags ("<tab>", "<linefeed>", "<carriagereturn>", "<colon>").
inline constexpr int RowTagCount = 17;
inline constexpr int FirstCharacterTag = 13;
const QStringList& RowTagNames();
// Whether a tag (an index of RowTagNames()) stands for a value of the row rather than a character.
bool IsRowValueTag(int tag);
// What one per-row tag gives for a row, exactly as preplace inserts it (values unguarded): a value tag's value with
// the later name and value tags filled in it.
QString RowTagValue(int tag, int row, int repeatNo, bool escape);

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
// and value tags, and by no earlier one ("<uname>" in a replacement value gives the user name, "<org>" in a user
// name stays), and the URL prefixes in it are escaped with the text's; the character tags inside values stay text:
// data never becomes a tab, a line break or a colon of the output. A value an earlier template function inserted
// (guarded) is not read for tags at all; its marks are released at the end. With ValueCommas::Marked (for a short
// name) the values' commas are inserted as ValueCommaMark.
QString preplace(const QString& text, int row, int repeatNo, bool escape, ValueCommas commas = ValueCommas::Kept);

} // namespace Module1
