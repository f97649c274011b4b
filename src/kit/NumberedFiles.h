#pragma once

#include <QString>

// Folders of saved items, one item a file, each file named "<position>-<item name>" (the Distributor's jobs, the
// permission sets).
namespace kit {

// The name of a saved item's file when the item moves to another position, its content as it was: savedFile with
// the position number it starts with (the digits before its first "-") replaced by position in at least three
// digits, the rest of the name byte for byte as it was. "" when savedFile starts with no such number.
QString renumberedFileName(const QString& savedFile, int position);

} // namespace kit
