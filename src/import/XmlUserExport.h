#pragma once

#include "import/SourceFile.h"
#include "kit/TextEncoding.h"

#include <QString>
#include <QStringList>

// The reader of XML user exports. It does not parse XML: it finds fixed markers in the text and reads the quoted
// value that follows each one, which is all that the two layouts of such an export need. A value is read as XML
// gives it: the five named entities ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;") and numeric character references
// ("&#233;", "&#xE9;") become their characters, since every XML writer writes "&", "<" and quotes so; a reference to
// a TAB or a line break becomes a blank. A record is the values of one user joined by TAB characters:
//   server layout: user ID, short name, user name, password type, password (five fields)
//   plain layout:  user name, a second value, password type, password (four fields)
namespace importer {

struct XmlUserExport
{
    bool serverLayout = false; // line 3 names the server ("MacOSXServer", in any letter case)
    QStringList records;       // one per user, in file order
    // What the file was read as (readXmlUserExportFile): its encoding, and whether some of its bytes were not valid
    // in it and were read as U+FFFD.
    kit::Encoding encoding = kit::Encoding::UTF8;
    bool invalidBytes = false;
};

// Reads a whole export: lines 1 to 3 are its declaration and envelope (line 3 decides the layout), the users are
// read from line 4 on. Lines end at LF, CRLF or a bare CR. A text of fewer than four lines has no users.
XmlUserExport readXmlUserExport(const QString& text);

// The text from line 4 on as the markers are looked for in it: "\:" becomes ":", a right single quotation mark an
// apostrophe, line breaks are removed, a TAB becomes a blank and runs of blanks are shortened by two halving passes.
QString normaliseXmlText(QStringView text);

// The records of a normalised text. Every search of a record stays before the next record's start, so a user
// without a password element gets an empty "clearText" password and never the next user's, and no user is
// skipped. A value that has no closing quote ends the reading after its record.
QStringList xmlRecords(const QString& normalised, bool serverLayout);

// The password type that the first five characters of a password element's type value decide, ignoring case:
// "encry" gives "encrypted", "crypt" gives "crypt", anything else "clearText".
QString xmlPasswordType(const QString& typeValue);

// The encoding an export's bytes are read in: the one a byte-order mark gives (UTF-8 or UTF-16), UTF-16 for text
// with zero bytes and no mark, else the one the XML declaration of the first line names (ISO Latin 1, Windows
// Latin 1 or Mac Roman under their usual names), else UTF-8.
kit::Encoding xmlFileEncoding(const QByteArray& bytes);

// Reads the export in a file, decoded as xmlFileEncoding says (a byte-order mark is dropped). False when the file
// cannot be read, with the reason in *error.
bool readXmlUserExportFile(const QString& path, XmlUserExport* result, QString* error = nullptr);

// The warning shown when an export held bytes that its encoding does not allow; the import goes on.
SourceMessage invalidXmlBytesMessage(const QString& fileName, kit::Encoding encoding);

// Hands an export over to the table build: Module1::IsXML true, Module1::isXxML the layout, Module1::tline the
// records from element 1 on, Module1::numofusers their number and Module1::hasusers whether there is one. The
// first record is a user, never a header, so Module1::ignoreFirstLine is cleared.
void handOverXml(const XmlUserExport& source);

// The alert for an export in which no user was found.
QString noXmlUsersMessage();

} // namespace importer
