#pragma once

#include <QString>
#include <QStringList>

// The reader of XML user exports. It does not parse XML: it finds fixed markers in the text and reads the quoted
// value that follows each one, which is all that the two layouts of such an export need. A record is the values of
// one user joined by TAB characters:
//   server layout: user ID, short name, user name, password type, password (five fields)
//   plain layout:  user name, a second value, password type, password (four fields)
namespace importer {

struct XmlUserExport
{
    bool serverLayout = false; // line 3 names the server ("MacOSXServer", in any letter case)
    QStringList records;       // one per user, in file order
};

// Reads a whole export: lines 1 to 3 are its declaration and envelope (line 3 decides the layout), the users are
// read from line 4 on. Lines end at LF, CRLF or a bare CR. A text of fewer than four lines has no users.
XmlUserExport readXmlUserExport(const QString& text);

// The text from line 4 on as the markers are looked for in it: "\:" becomes ":", a right single quotation mark an
// apostrophe, line breaks are removed, a TAB becomes a blank and runs of blanks are shortened by two halving passes.
QString normaliseXmlText(QString text);

// The records of a normalised text. Every search of a record stays before the next record's start, so a user
// without a password element gets an empty "clearText" password and never the next user's, and no user is
// skipped. A value that has no closing quote ends the reading after its record.
QStringList xmlRecords(const QString& normalised, bool serverLayout);

// The password type that the first five characters of a password element's type value decide, ignoring case:
// "encry" gives "encrypted", "crypt" gives "crypt", anything else "clearText".
QString xmlPasswordType(const QString& typeValue);

// Reads the export in a file, decoded as UTF-8 (a byte-order mark is dropped). False when the file cannot be read,
// with the reason in *error.
bool readXmlUserExportFile(const QString& path, XmlUserExport* result, QString* error = nullptr);

// Hands an export over to the table build: Module1::IsXML true, Module1::isXxML the layout, Module1::tline the
// records from element 1 on, Module1::numofusers their number and Module1::hasusers whether there is one. The
// first record is a user, never a header, so Module1::ignoreFirstLine is cleared.
void handOverXml(const XmlUserExport& source);

// The alert for an export in which no user was found.
QString noXmlUsersMessage();

} // namespace importer
