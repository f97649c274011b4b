/*
 * Produces the text of the directory import files and writes it to disk. The headers declare the
 * separators and the field order; the escaping functions keep values from being mistaken for
 * separators, and splitValues and fieldCount read such text back. RecordFile gathers lines in
 * memory and writes them through a QSaveFile, so the target is replaced only by a successful
 * commit. Its calls run open, writeLine for each line, then commit or cancel.
 */
#include "export/server/ExportFormat.h"

namespace exportfile {

namespace {

// The order is part of the format: a record's values are matched to these names by position, so a
// name moved here must move in the records too.
const QStringList& usersAttributes()
{
    static const QStringList names{
        QStringLiteral("RecordName"),
        QStringLiteral("GeneratedUID"),
        QStringLiteral("AuthMethod"),
        QStringLiteral("Password"),
        QStringLiteral("PasswordPolicyOptions"),
        QStringLiteral("UniqueID"),
        QStringLiteral("PrimaryGroupID"),
        QStringLiteral("Comment"),
        QStringLiteral("Expire"),
        QStringLiteral("Change"),
        QStringLiteral("RealName"),
        QStringLiteral("NFSHomeDirectory"),
        QStringLiteral("HomeDirectoryQuota"),
        QStringLiteral("UserShell"),
        QStringLiteral("PrintServiceUserData"),
        QStringLiteral("HomeDirectory"),
        QStringLiteral("MailAttribute"),
        QStringLiteral("MCXSettings"),
        QStringLiteral("Keywords"),
        QStringLiteral("Picture"),
        QStringLiteral("MCXFlags"),
        QStringLiteral("SMBHome"),
        QStringLiteral("SMBHomeDrive"),
        QStringLiteral("SMBProfilePath"),
        QStringLiteral("SMBScriptPath"),
        QStringLiteral("FirstName"),
        QStringLiteral("LastName"),
        QStringLiteral("Street"),
        QStringLiteral("City"),
        QStringLiteral("State"),
        QStringLiteral("PostalCode"),
        QStringLiteral("Country"),
        QStringLiteral("WeblogURI"),
        QStringLiteral("EMailAddress"),
        QStringLiteral("PhoneNumber"),
        QStringLiteral("MobileNumber"),
        QStringLiteral("FAXNumber"),
        QStringLiteral("PagerNumber"),
        QStringLiteral("IMHandle"),
        QStringLiteral("ServicesLocator"),
        QStringLiteral("URL"),
        QStringLiteral("JobTitle"),
        QStringLiteral("OrganizationName"),
        QStringLiteral("Department"),
        QStringLiteral("Building"),
        QStringLiteral("Company"),
    };
    return names;
}

// Covers the four characters the headers declare (0x0A line end, 0x5C escape, 0x3A field, 0x2C
// value) and the carriage return as well.
bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\\' || u == u':' || u == u',' || u == u'\n' || u == u'\r';
}

} // namespace

const QString& usersHeader()
{
    static const QString header = [] {
        // The announced number must equal the names that follow: 46 from the list and the native
        // one at the end make 47. Adding a name means raising UsersFieldCount with it.
        QString h = QStringLiteral("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users %1").arg(UsersFieldCount);
        for (const QString& name : usersAttributes())
            h += QStringLiteral(" dsAttrTypeStandard:") + name;
        h += QStringLiteral(" dsAttrTypeNative:_writers_passwd");
        return h;
    }();
    return header;
}

const QString& groupsHeader()
{
    static const QString header = QStringLiteral(
        "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Groups 7 dsAttrTypeStandard:RecordName dsAttrTypeStandard:RealName "
        "dsAttrTypeStandard:PrimaryGroupID dsAttrTypeStandard:GroupMembership dsAttrTypeStandard:HomeLocOwner "
        "dsAttrTypeStandard:HomeDirectory dsAttrTypeStandard:MCXSettings");
    return header;
}

// Copies whole runs between special characters. A special character starts the next run, so it is
// copied right behind its backslash: "a:b" is appended as "a", "\" and ":b", giving "a\:b".
void appendEscaped(QString& record, QStringView value)
{
    qsizetype plain = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (needsEscape(value[i])) {
            record.append(value.mid(plain, i - plain));
            record.append(u'\\');
            plain = i;
        }
    }
    record.append(value.mid(plain));
}

QString escapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size() + 8);
    appendEscaped(out, value);
    return out;
}

// Empty values are left out together with their comma, so "a", "" and "b,c" become "a,b\,c"; a
// list with nothing but empty values adds nothing.
void appendValues(QString& record, const QStringList& values)
{
    bool first = true;
    for (const QString& v : values) {
        if (v.isEmpty())
            continue;
        if (!first)
            record.append(u',');
        appendEscaped(record, v);
        first = false;
    }
}

// Splits at commas without a backslash before them: "a\,b,c" gives "a,b" and "c". Only the escaped
// comma is unescaped; a backslash before another character stays. Empty parts are kept, and an
// empty text gives one empty value.
QStringList splitValues(const QString& text)
{
    if (!text.contains(u','))
        return QStringList{text};
    if (!text.contains(u'\\'))
        return text.split(u',');
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u',') {
            current += u',';
            ++i;
        } else if (c == u',') {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

int fieldCount(QStringView record)
{
    int n = 1;
    for (qsizetype i = 0; i < record.size(); ++i) {
        // Steps over the escaped character, so "a\:b:c" counts as two fields. An empty record
        // counts as one.
        if (record[i] == u'\\')
            ++i;
        else if (record[i] == u':')
            ++n;
    }
    return n;
}

QString xmlEscaped(const QString& text)
{
    if (!text.contains(u'&') && !text.contains(u'<') && !text.contains(u'>'))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    // Going character by character keeps the ampersands of the entities just added from being
    // escaped again. Quotes pass unchanged.
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

void alertCannotCreate(const kit::FolderItem& file, const QString& reason)
{
    QString explanation =
        QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + file.parent().posixPath();
    if (!reason.isEmpty())
        explanation += QStringLiteral(" (") + reason + QStringLiteral(")");
    Module1::Alert(QStringLiteral("Unable to create the file."), explanation, 0, false);
}

// On failure the file object is dropped, so a later commit returns false and cancel has no file to
// act on.
bool RecordFile::open(const QString& path, QString* error)
{
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        if (error)
            *error = m_file->errorString();
        m_file.reset();
        return false;
    }
    // Requested while the file is still empty, before records with their Password field go in.
    m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_buffer.reserve(1 << 20);
    m_failed = false;
    return true;
}

void RecordFile::writeLine(const QString& line)
{
    m_buffer += line.toUtf8();
    m_buffer += '\n';
    // Lines collect up to 1,048,576 bytes, counted after the UTF-8 conversion, before they go to
    // the file.
    if (m_buffer.size() >= (1 << 20))
        flush();
}

void RecordFile::flush()
{
    // A short write is only remembered here; writeLine reports nothing, and the caller learns of
    // it from commit. The buffer is emptied either way.
    if (m_file && !m_buffer.isEmpty() && m_file->write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

bool RecordFile::commit(QString* error)
{
    if (!m_file)
        return false;
    flush();
    // After a failed write the file's own commit is skipped, and the reset below discards the
    // temporary file, leaving an existing target as it was. The error text must be fetched before
    // that reset.
    const bool ok = !m_failed && m_file->commit();
    if (!ok && error)
        *error = m_file->errorString();
    m_file.reset();
    return ok;
}

// Drops the temporary file and the lines not yet written; the target keeps its earlier contents.
// Without an open file only the buffer is cleared.
void RecordFile::cancel()
{
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    m_buffer.clear();
}

} // namespace exportfile
