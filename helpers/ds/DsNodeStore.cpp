/*
 * Maps a directory node's path to its file, and turns that file into record tables and back. load
 * reads the file whole and hands the bytes to readText, which walks them with one
 * DirectoryFileReader: a first line with the mark and the node path, then for each table a
 * "Records" line, a header and the records. save writes the same sequence from the tables. The
 * tables are read from one shared copy of the text, whose ownership is passed on with each parsed
 * table.
 */
#include "ds/DsNodeStore.h"

#include "ds/DsFiles.h"
#include "ds/DsImport.h"
#include "ds/DsReader.h"
#include "ds/DsWriter.h"
#include "kit/AsideFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ds {

namespace {

// The final blank belongs to the mark: what follows it, up to the line feed, is the node path.
constexpr QByteArrayView Magic = "KavrelundDirectoryNode 1 ";
const QString LocalNode = QStringLiteral("/Local/Default");
const QString LdapPrefix = QStringLiteral("/LDAPv3/");

} // namespace

bool nodeStoreFile(const QString& dataDir, const QString& nodePath, QString* file, QString* error)
{
    if (nodePath == LocalNode) {
        *file = dataDir + QStringLiteral("/Local/Default.dsnode");
        return true;
    }
    // The host becomes part of a file name, so the pattern leaves out the slash: "a/b" is refused,
    // while "[::1]:389" passes.
    static const QRegularExpression server(QStringLiteral("^[A-Za-z0-9._:\\[\\]-]+$"));
    if (nodePath.startsWith(LdapPrefix)) {
        const QString host = nodePath.mid(LdapPrefix.size());
        if (server.match(host).hasMatch() && host != QLatin1String(".") && host != QLatin1String("..")) {
            *file = dataDir + QStringLiteral("/LDAPv3/") + host + QStringLiteral(".dsnode");
            return true;
        }
    }
    // The path is not repeated: a node that is none may be a password put in the wrong place.
    *error = QStringLiteral("unknown directory node (the second argument); this directory has the nodes "
                            "/Local/Default and /LDAPv3/<server>");
    return false;
}

bool isLocalNode(const QString& nodePath)
{
    // Only the prefix counts, so this is also true for local paths that nodeStoreFile refuses.
    return nodePath.startsWith(QLatin1String("/Local/"));
}

bool NodeStore::load(const QString& fileName, QString* error)
{
    QByteArray text;
    QString why;
    const ReadStatus read = readRegularFile(fileName, -1, &text, &why);
    if (read == ReadStatus::Missing) {
        // The node path given to the constructor stays, and a later save writes it into the new
        // file.
        m_tables = {};
        return true;
    }
    if (read != ReadStatus::Read) {
        *error = QStringLiteral("cannot read the node's records from %1: %2").arg(fileName, why);
        return false;
    }
    // readText leaves its reason in *error; arg takes it in before the assignment replaces it.
    if (!readText(text, error)) {
        *error = QStringLiteral("the node's records in %1 are damaged: %2").arg(fileName, *error);
        return false;
    }
    return true;
}

// Tables are emptied first and then filled one by one, so a false return can leave some of them
// filled. The caller must not save such a node.
bool NodeStore::readText(const QByteArray& text, QString* error)
{
    m_tables = {};
    auto bytes = std::make_shared<QByteArray>(text);
    DirectoryFileReader reader(*bytes);
    QByteArrayView line;
    if (!reader.readPlainLine(&line) || !line.startsWith(Magic)) {
        *error = QStringLiteral("line 1 is not the first line of a node store");
        return false;
    }
    m_nodePath = utf8Text(line.sliced(Magic.size()));
    while (reader.readPlainLine(&line)) {
        if (line.isEmpty())
            continue;
        // Checked before the line is copied and split, so a damaged file without line feeds does
        // not cause a huge copy.
        constexpr qsizetype Longest = 64; // "Records ComputerGroups" and a count
        // The reader has already counted the line: after a faulty second line line() is 3, and the
        // message names 2.
        if (line.size() > Longest) {
            *error = QStringLiteral("line %1 does not begin a table of records").arg(reader.line() - 1);
            return false;
        }
        const QList<QByteArray> words = line.toByteArray().split(' ');
        bool ok = false;
        // "Records Users 12" gives three words, the token dsRecTypeStandard:Users and the count
        // 12. A doubled blank gives a fourth, empty word, and the line is refused.
        const qsizetype count = words.size() == 3 ? words[2].toLongLong(&ok) : 0;
        std::optional<RecordType> type;
        if (words.size() == 3 && words[0] == "Records")
            type = recordTypeFromToken(QStringLiteral("dsRecTypeStandard:") + utf8Text(words[1]));
        if (!type || !ok || count < 0) {
            *error = QStringLiteral("line %1 does not begin a table of records").arg(reader.line() - 1);
            return false;
        }
        ParsedFile parsed;
        parsed.buffers.append(bytes);
        FileError fileError;
        // The header must be read first, since it sets the delimiters and the number of fields
        // that the records are checked against.
        if (!reader.readHeader(&parsed.header, &fileError) || !readEntries(reader, &parsed, &fileError, count)) {
            *error = fileError.text();
            return false;
        }
        if (parsed.header.type != *type || !parsed.header.delimiters.isStandard()) {
            *error = QStringLiteral("the table of %1 does not have the header it needs").arg(recordTypeName(*type));
            return false;
        }
        const ImportResult result = applyRecords(table(*type), std::move(parsed), DuplicateOption::NoCheck);
        // Each announced record must have been added: if 12 are announced and 11 added, the whole
        // store counts as damaged.
        if (result.count(Outcome::Added) != count) {
            *error = QStringLiteral("the table of %1 holds records without a name or with the same name")
                         .arg(recordTypeName(*type));
            return false;
        }
    }
    return true;
}

bool NodeStore::save(const QString& fileName, QString* error) const
{
    const QString folder = QFileInfo(fileName).absolutePath();
    QString why;
    if (!makePrivatePath(folder, &why)) {
        *error = QStringLiteral("cannot create the folder %1: %2").arg(folder, why);
        return false;
    }
    // Account records may hold passwords: the store is its owner's alone.
    kit::AsideDevice file(fileName);
    if (!file.open(0600)) {
        *error = QStringLiteral("cannot write the node's records to %1: %2").arg(fileName, file.errorString());
        return false;
    }
    TextSink sink(&file);
    sink.append(Magic);
    sink.append(m_nodePath.toUtf8());
    sink.append('\n');
    for (int t = 0; t < RecordTypeCount; ++t) {
        const RecordTable& records = m_tables[t];
        // A table without attributes has no columns to write. One with attributes but no records
        // is still written, with the count 0.
        if (records.attributes().isEmpty())
            continue;
        const RecordType type = RecordType(t);
        sink.append(QStringLiteral("Records %1 %2\n").arg(recordTypeName(type)).arg(records.size()).toUtf8());
        // An attribute's id is its index, so the columns 0, 1, 2 and so on write every attribute
        // in its own order.
        QList<int> columns;
        for (qsizetype i = 0; i < records.attributes().size(); ++i)
            columns.append(int(i));
        writeTable(records, type, records.attributes(), columns, sink);
    }
    // The sink must be flushed before the commit, and a failed flush skips the commit, so an
    // incomplete file does not replace the old one.
    if (!sink.flush() || !file.commit()) {
        *error = QStringLiteral("cannot write the node's records to %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace ds
