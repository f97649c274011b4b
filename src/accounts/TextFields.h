#pragma once

#include "accounts/TagGuard.h"

#include <QString>
#include <QStringList>

// The column templates of the custom text export: literal text with export field tags ("<First Name>",
// "<Kavrelund Password>", ... "<replacetag5>"), or "<empty>" for an empty column.
namespace Module1 {

// The 64 export field tags in the order they are filled, with their angle brackets.
const QStringList& ExportFieldTags();

// One column of one account: the template with every "<empty>" removed and every export field tag (found
// without regard to case) replaced by the row's value, tag after tag in the order of ExportFieldTags(). repeat
// is 0 for a row exported once, or the number of the copy (1 to Module1::urpt) that the user names, short names
// and formulated passwords are numbered for; userID is the user ID the export gives the account. A row's
// imported password in "<Imported Password>" is the whole result. Other text in angle brackets (the per-row
// tags "<igroup>", "<tab>", ...) is left to the caller's Module1::preplace; pass ValueTags::Guarded then, so that
// tag text inside the row's values stays text. column does not change the result.
// The value one export field tag (an index of ExportFieldTags()) gives for an account, as CustomStor inserts it but
// released: the bare value, with no tag in it filled. "<Imported Password>" gives the formulated password here;
// that a row's imported password takes the whole column is the caller's rule, as in CustomStor.
QString ExportFieldValue(int tag, int row, int repeat, int userID);
// The array of the user table an export field tag reads as it is, for the tags whose value is simply the row's
// element of one array (nullptr for the others), so that a caller filling many rows can read it in place.
const QStringList* ExportFieldArray(int tag);

QString CustomStor(int column, int row, int repeat, int userID, const QString& columnTemplate,
                   ValueTags out = ValueTags::Released);

} // namespace Module1
