#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The accounts of a directory node as the check against the server compares them: what dsexport writes for the
// node's users, read into one record per account.
namespace dupcheck::server {

// The node chosen in the Duplicates tab's pop-up, by its index there.
enum class Node { None = 0, Ldap = 1, Local = 2 };

// "/LDAPv3/127.0.0.1", "/Local/Default"; empty for None.
QString nodePath(Node node);

struct ServerRecord
{
    // The record names (the first is the account's short name), escapes undone. A record without record names has
    // none here.
    QStringList names;
    // The record names as one text, joined by ",", as the append log names the server's side.
    QString namesText;
    // The real name, escapes undone, compared whole.
    QString realName;
    // The user ID: the number the field begins with, 0 when it begins with none.
    std::int64_t uid = 0;
};

using ServerRecords = std::vector<ServerRecord>;

// Reads the file dsexport writes for a node's users. The first line is the header; every later record gives its
// record names, real name and user ID from its first three fields, in the order the node's export writes them
// ("/Local/Default": names, real name, ID; "/LDAPv3/127.0.0.1": names, ID, real name). The file is read as a
// directory import file: records end at unescaped line feeds (a carriage return before one is dropped), fields at
// unescaped colons, values at unescaped commas, and "\x" stands for x. Lines with nothing on them are no record.
// The separators the header declares ("0x0A 0x5C 0x3A 0x2C" for the standard ones) are honoured. Bytes are read as
// UTF-8; a file that is not valid UTF-8 is read as ISO Latin 1.
ServerRecords parseServerExport(const QByteArray& bytes, Node node);

// The number a user-ID text begins with: optional blanks, an optional sign, decimal digits; 0 when there are no
// digits. Beyond the 64-bit range the value stops growing at the limit.
std::int64_t leadingNumber(QStringView text);

// A text that two names have in common exactly when they are equal without regard to case (Unicode simple case
// folding, as QString::compare with Qt::CaseInsensitive): the key of the name indexes.
QString foldKey(const QString& name);

} // namespace dupcheck::server
