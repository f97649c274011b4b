#include "export/common/ExportFormat.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exportcommon {

namespace {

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

} // namespace

const QString& usersHeader()
{
    static const QString header = [] {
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

namespace {

template <typename Record> void escapeInto(Record& record, QStringView value)
{
    const QChar* const units = value.data();
    const qsizetype size = value.size();
    qsizetype plain = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (needsEscape(units[i])) {
            record.append(QStringView(units + plain, i - plain));
            record.append(QChar(u'\\'));
            plain = i;
        }
    }
    record.append(QStringView(units + plain, size - plain));
}

// The values of a list or of a text split at "," (anything that gives texts or views), joined by ",".
template <typename Record, typename Values> void valuesInto(Record& record, const Values& values)
{
    bool first = true;
    for (const auto& v : values) {
        if (!first)
            record.append(QChar(u','));
        escapeInto(record, v);
        first = false;
    }
}

} // namespace

void RecordText::grow(qsizetype n)
{
    // The buffer grows without filling its new room first: every unit is written before it is read.
    const qsizetype capacity = std::max(m_capacity * 2, m_size + n + 1024);
    std::unique_ptr<char16_t[]> units(new char16_t[std::size_t(capacity)]);
    std::copy(m_units.get(), m_units.get() + m_size, units.get());
    m_units = std::move(units);
    m_capacity = capacity;
}

void appendEscaped(QString& record, QStringView value)
{
    escapeInto(record, value);
}

void appendEscaped(RecordText& record, QStringView value)
{
    escapeInto(record, value);
}

QString escapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size() + 8);
    appendEscaped(out, value);
    return out;
}

void appendValues(QString& record, const QStringList& values)
{
    valuesInto(record, values);
}

void appendValues(RecordText& record, const QStringList& values)
{
    valuesInto(record, values);
}

void appendSplitValues(RecordText& record, QStringView text)
{
    valuesInto(record, text.tokenize(u','));
}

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
        if (c == u'\\') {
            qsizetype end = i;
            while (end < text.size() && text[end] == u'\\')
                ++end;
            const qsizetype run = end - i;
            if (end < text.size() && text[end] == u',') {
                // Before a comma every two backslashes are one, and an odd one left over makes the comma text.
                current += QString(run / 2, u'\\');
                if (run % 2 == 1) {
                    current += u',';
                    ++end;
                }
            } else {
                current += QString(run, u'\\');
            }
            i = end - 1;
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
    // Every ":" counts but those a "\" escapes. A record has few escapes: the colons are counted in one sweep, and
    // only the escapes are visited, each one skipping the character it escapes (an escaped "\" escapes nothing).
    const char16_t* const units = record.utf16();
    const qsizetype size = record.size();
    qsizetype colons = 0;
    quint64 anyEscape = 0;
    qsizetype k = 0;
#if defined(__SSE2__)
    // Eight units at a time: each lane of a count adds one for every ":" in it (a compare gives -1), and the lanes
    // are summed before any of them can pass 32767. A lane that meets a backslash marks the record as having an
    // escape: most have none.
    const __m128i colon = _mm_set1_epi16(short(u':'));
    const __m128i backslash = _mm_set1_epi16(short(u'\\'));
    __m128i escapes = _mm_setzero_si128();
    while (size - k >= 8) {
        const qsizetype blocks = std::min<qsizetype>((size - k) / 8, 16384);
        __m128i counts = _mm_setzero_si128();
        for (qsizetype b = 0; b < blocks; ++b, k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
            counts = _mm_sub_epi16(counts, _mm_cmpeq_epi16(v, colon));
            escapes = _mm_or_si128(escapes, _mm_cmpeq_epi16(v, backslash));
        }
        alignas(16) qint32 sums[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(counts, _mm_set1_epi16(1)));
        colons += qsizetype(sums[0]) + sums[1] + sums[2] + sums[3];
    }
    anyEscape = quint64(_mm_movemask_epi8(escapes));
#else
    // Four units at a time: a unit equal to ":" is a zero lane of word ^ colons4, and each zero lane (and only a
    // zero lane) gets its top bit set by the exact zero-lane test; those bits, moved to the lanes' lowest bits, are
    // summed into the top lane by one multiplication. The same test for a backslash tells only whether the record
    // has an escape at all: most have none.
    constexpr quint64 colons4 = 0x003A003A003A003Aull;
    constexpr quint64 escapes4 = 0x005C005C005C005Cull;
    constexpr quint64 low15 = 0x7FFF7FFF7FFF7FFFull;
    constexpr quint64 lanes = 0x0001000100010001ull;
    for (; k + 4 <= size; k += 4) {
        quint64 word;
        std::memcpy(&word, units + k, sizeof word);
        const quint64 v = word ^ colons4;
        const quint64 zero = ~(((v & low15) + low15) | v | low15);
        colons += qsizetype((((zero >> 15) & lanes) * lanes) >> 48);
        const quint64 e = word ^ escapes4;
        anyEscape |= ~(((e & low15) + low15) | e | low15);
    }
#endif
    for (; k < size; ++k) {
        colons += units[k] == u':';
        anyEscape |= units[k] == u'\\';
    }
    if (anyEscape == 0)
        return int(1 + colons);
    for (qsizetype i = record.indexOf(u'\\'); i >= 0 && i + 1 < size; i = record.indexOf(u'\\', i + 2)) {
        if (units[i + 1] == u':')
            --colons;
    }
    return int(1 + colons);
}

QString xmlEscaped(const QString& text)
{
    if (!text.contains(u'&') && !text.contains(u'<') && !text.contains(u'>'))
        return text;
    QString out;
    out.reserve(text.size() + 16);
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

QString unwrittenNote(const QList<kit::FolderItem>& files)
{
    QString note = QStringLiteral("Nothing was written.");
    for (const kit::FolderItem& file : files) {
        note += file.exists() ? QStringLiteral(" “") + file.posixPath() + QStringLiteral("” is as it was before.")
                              : QStringLiteral(" No file was made at “") + file.posixPath() + QStringLiteral("”.");
    }
    return note;
}

void alertStoppedUnwritten(const QList<kit::FolderItem>& files)
{
    constexpr int cautionIcon = 1;
    Module1::Alert(QStringLiteral("The export was stopped."), unwrittenNote(files), cautionIcon, false);
}

bool RecordFile::open(const QString& path, QString* error, int mode)
{
    m_file = std::make_unique<kit::AsideFile>(path);
    if (!m_file->open(mode)) {
        if (error)
            *error = m_file->errorString();
        m_file.reset();
        return false;
    }
    m_buffer.reserve((1 << 20) + 4096);
    m_failed = false;
    return true;
}

void RecordFile::writeLine(QStringView line)
{
    // A line of many members (a group of a whole roster) goes in pieces, each flushed as the buffer fills, so that
    // the buffer keeps its size instead of growing to three bytes a unit of the whole line. A piece never ends
    // between the two units of a pair.
    constexpr qsizetype Piece = qsizetype(1) << 17;
    while (line.size() > Piece) {
        const qsizetype n = QChar::isHighSurrogate(line[Piece - 1].unicode()) ? Piece + 1 : Piece;
        encode(line.first(n));
        line = line.sliced(n);
        if (m_buffer.size() >= (1 << 20))
            flush();
    }
    encode(line);
    m_buffer.append('\n');
    if (m_buffer.size() >= (1 << 20))
        flush();
}

void RecordFile::encode(QStringView line)
{
    // Encoded straight into the buffer, which keeps its memory from flush to flush.
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + 3 * line.size());
    auto* out = reinterpret_cast<uchar*>(m_buffer.data() + at);
    const char16_t* in = line.utf16();
    const char16_t* const end = in + line.size();
    while (in < end) {
#if defined(__SSE2__)
        // A run of ASCII (nearly every unit of a record) goes eight units at a time.
        if (end - in >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
                in += 8;
                out += 8;
                continue;
            }
        }
#endif
        const char32_t u = *in++;
        if (u < 0x80) {
            *out++ = uchar(u);
        } else if (u < 0x800) {
            *out++ = uchar(0xC0 | (u >> 6));
            *out++ = uchar(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = uchar(0xE0 | (u >> 12));
            *out++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *out++ = uchar(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && in < end && QChar::isLowSurrogate(*in)) {
            const char32_t c = QChar::surrogateToUcs4(char16_t(u), *in++);
            *out++ = uchar(0xF0 | (c >> 18));
            *out++ = uchar(0x80 | ((c >> 12) & 0x3F));
            *out++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *out++ = uchar(0x80 | (c & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    m_buffer.resize(reinterpret_cast<char*>(out) - m_buffer.constData());
}

void RecordFile::flush()
{
    if (m_file && !m_buffer.isEmpty() && !m_file->write(m_buffer))
        m_failed = true;
    m_buffer.resize(0);
}

bool RecordFile::commit(QString* error)
{
    if (!m_file)
        return false;
    flush();
    const bool ok = !m_failed && m_file->commit();
    if (!ok && error)
        *error = m_file->errorString();
    m_file.reset();
    return ok;
}

bool RecordFile::stage(QString* error)
{
    if (!m_file)
        return false;
    flush();
    const bool ok = !m_failed && m_file->stage();
    if (!ok) {
        if (error)
            *error = m_file->errorString();
        m_file.reset();
    }
    return ok;
}

bool RecordFile::place(QString* error)
{
    if (!m_file)
        return false;
    const bool ok = m_file->place();
    if (ok)
        kit::syncFolderOf(m_file->targetPath());
    else if (error)
        *error = m_file->errorString();
    m_file.reset();
    return ok;
}

void RecordFile::cancel()
{
    if (m_file)
        m_file->cancel();
    m_file.reset();
    m_buffer.clear();
}

} // namespace exportcommon
