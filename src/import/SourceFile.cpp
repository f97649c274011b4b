#include "import/SourceFile.h"

#include "accounts/Module1.h"
#include "import/HandOver.h"
#include "import/SourceCost.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/Memory.h"
#include "kit/TextStream.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>
#include <optional>
#include <type_traits>

namespace importer {

namespace {

constexpr qint64 kProbeSize = 64 * 1024;
constexpr qint64 kBlockSize = 1024 * 1024;
qint64 g_maximumSize = qint64(1) << 30;

bool hasUtf16Bom(const QByteArray& bytes)
{
    return bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
}

bool hasUtf8Bom(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

QString displayName(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool isUtf16(kit::Encoding e)
{
    return e == kit::Encoding::UTF16 || e == kit::Encoding::UTF16BE || e == kit::Encoding::UTF16LE;
}

// The name of an encoding the import reads, as the source sheet names the 8-bit sets.
QString sheetName(kit::Encoding e)
{
    switch (e) {
    case kit::Encoding::MacRoman:
        return QStringLiteral("MacRoman");
    case kit::Encoding::WindowsLatin1:
        return QStringLiteral("WindowsANSI");
    default:
        return kit::encodingName(e);
    }
}

// A character that text holds none of: a control other than TAB, LF, VT, FF, CR and the Ctrl-Z at the end of old
// DOS files; a NUL is one. A text of stray NULs is still text (they are left out of its rows), but one whose stray
// characters are more than a tenth of it is none: a binary file, or UTF-16 text read as 8-bit text (every other
// byte a NUL).
constexpr quint32 kTextControls = 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 | 1u << 26;

template <typename Char> bool strayControl(Char c)
{
    const auto u = quint32(static_cast<std::make_unsigned_t<Char>>(c));
    return (u < 0x20 && !((kTextControls >> u) & 1)) || u == 0x7F;
}

// Counted without a branch per character: a whole file passes through here.
qsizetype strayControls(QStringView text)
{
    const char16_t* p = text.utf16();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = p[i];
        n += qsizetype((u < 0x20) & !((kTextControls >> (u & 31)) & 1)) + qsizetype(u == 0x7F);
    }
    return n;
}

bool controlHeavy(qsizetype controls, qsizetype size)
{
    return controls * 10 > size;
}

bool controlHeavy(const QByteArray& bytes)
{
    return controlHeavy(std::count_if(bytes.begin(), bytes.end(), [](char b) { return strayControl(b); }),
                        bytes.size());
}

bool controlHeavy(const QString& text)
{
    return controlHeavy(strayControls(text), text.size());
}

// tried: the encoding the file was read in; one of UTF-16 is the file's own (its byte-order mark names it, or its
// content shows it), any other was chosen and UTF-16 without a mark was tried beside it.
SourceMessage notTextMessage(const QString& name, kit::Encoding tried)
{
    const QString encodings =
        isUtf16(tried)
            ? QStringLiteral("It was read as %1, the encoding its start shows, and is none.")
                  .arg(tried == kit::Encoding::UTF16
                           ? QStringLiteral("UTF-16 with a byte-order mark")
                           : kit::encodingName(tried) + QStringLiteral(" without a byte-order mark"))
            : QStringLiteral(
                  "It is neither %1 text (the encoding chosen) nor UTF-16 text, little-endian or big-endian, "
                  "with or without a byte-order mark.")
                  .arg(sheetName(tried));
    return {QStringLiteral("The file “%1” does not hold text.").arg(name),
            encodings + QStringLiteral(
                            " Choose a delimited text file, a directory-service import file or an XML user export.")};
}

// Whether rows and a table that cost this many bytes fit into the memory available; *text says why not.
bool fits(qint64 cost, const QString& name, SourceMessage* text)
{
    const qint64 available = kit::availableMemory();
    if (available < 0 || cost <= available)
        return true;
    const qint64 mb = 1024 * 1024;
    *text = {QStringLiteral("There is not enough memory to import “%1”.").arg(name),
             QStringLiteral("Its rows and table would take about %1 MB, and %2 MB are available. Split the list into "
                            "smaller files and import them one after another, or close other programs and import it "
                            "again.")
                 .arg((cost + mb - 1) / mb)
                 .arg(available / mb)};
    return false;
}

} // namespace

kit::Encoding encodingForName(const QString& importfileencoding)
{
    if (kit::Same(importfileencoding, QStringLiteral("MacRoman")))
        return kit::Encoding::MacRoman;
    if (kit::Same(importfileencoding, QStringLiteral("WindowsANSI")))
        return kit::Encoding::WindowsLatin1;
    return kit::Encoding::UTF8;
}

void setMaximumSourceSize(qint64 bytes)
{
    g_maximumSize = bytes;
}

QString firstLineOf(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r'))
            return text.left(i);
    }
    return text;
}

SourceProbe probeSource(const QString& path, const QString& importfileencoding)
{
    SourceProbe probe;
    QFile file(path);
    if (!kit::openRegularFile(file).isEmpty()) {
        probe.problem = SourceProblem::CannotOpen;
        return probe;
    }
    probe.size = file.size();
    const QString name = displayName(path);
    if (probe.size > g_maximumSize) {
        probe.problem = SourceProblem::TooLarge;
        probe.text = {QStringLiteral("The file “%1” is too large to import.").arg(name),
                      QStringLiteral("Files of up to %1 MB can be imported. Split the list into smaller files and "
                                     "import them one after another.")
                          .arg(g_maximumSize / (1024 * 1024))};
        return probe;
    }
    const QByteArray head = file.read(kProbeSize);
    if (file.error() != QFileDevice::NoError) {
        probe.problem = SourceProblem::CannotOpen;
        return probe;
    }
    probe.encoding = encodingForName(importfileencoding);
    if (hasUtf8Bom(head)) {
        probe.encoding = kit::Encoding::UTF8;
        probe.encodingFromFile = true;
    } else if (hasUtf16Bom(head)) {
        probe.encoding = kit::Encoding::UTF16;
        probe.encodingFromFile = true;
    } else if (const std::optional<kit::Encoding> wide = kit::utf16ByContent(head, head.size() == probe.size)) {
        probe.encoding = *wide;
        probe.encodingFromFile = true;
    }
    const bool wide = isUtf16(probe.encoding);
    if (wide ? controlHeavy(kit::decode(head, probe.encoding)) : controlHeavy(head)) {
        probe.problem = SourceProblem::NotText;
        probe.text = notTextMessage(name, probe.encoding);
        return probe;
    }
    kit::Decoder decoder(probe.encoding);
    QString start = decoder.feed(head);
    start += decoder.finish();
    probe.firstLine = firstLineOf(start);
    if (isXmlMarker(probe.firstLine))
        return probe;
    // The rows of the whole file as its first block shows them.
    SourceCostMeter meter;
    const QStringView lines = wholeLines(start);
    meter.feed(lines);
    const qint64 linesBytes = start.isEmpty() ? 0 : qint64(double(head.size()) * double(lines.size()) / start.size());
    probe.cost = meter.projected(linesBytes, probe.size);
    if (!fits(probe.cost, name, &probe.text))
        probe.problem = SourceProblem::OutOfMemory;
    return probe;
}

namespace {

// One reading of the file into rows, quotes opening fields after delimiter; a delimiter of none is guessed from the
// first block; name is the file's name for messages. False when the file could not be read to its end. *notText
// tells whether the whole text is too full of stray controls to be text.
bool readRows(QFile& file, const QString& name, kit::Encoding encoding, const QString& current, QChar delimiter,
              DelimitedSource& source, QChar* used, bool* dependsOnDelimiter, bool* notText)
{
    qsizetype chars = 0;
    qsizetype controls = 0;
    kit::Decoder decoder(encoding);
    std::optional<DelimitedRowReader> reader;
    std::optional<SourceCostMeter> cost;
    const bool wide = isUtf16(encoding);
    const auto feed = [&](const QString& text) {
        chars += text.size();
        controls += strayControls(text);
        if (!reader) {
            // The delimiter the rows will be split at, as far as the first block tells it: a TAB or a ";" further
            // on changes it only for a text whose quotes must then be read again.
            if (delimiter.isNull()) {
                const QString guessed = delimiterFor(layoutOf(text), current);
                delimiter = guessed.size() == 1 ? guessed.at(0) : QChar();
            }
            reader.emplace(delimiter);
            reader->expectChars(wide ? file.size() / 2 : file.size());
            cost.emplace();
        }
        // Every block's rows are counted with their own fields: rows wider than the first block's widen the table.
        cost->feed(text);
        reader->feed(text);
    };
    QByteArray block;
    qint64 read = 0;
    while (!file.atEnd()) {
        block = file.read(kBlockSize);
        if (file.error() != QFileDevice::NoError)
            return false;
        if (block.isEmpty())
            break;
        read += block.size();
        feed(decoder.feed(block));
        // Rows that show the whole file costlier than its first block told end the reading before memory does.
        if (!fits(cost->projected(read, file.size()), name, &source.text)) {
            source.problem = SourceProblem::OutOfMemory;
            return false;
        }
        kit::YieldToNextThread();
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    feed(decoder.finish());
    reader->finish();
    source.invalidBytes = decoder.hadInvalidBytes();
    source.hints = reader->hints();
    source.joins = reader->quotedJoins();
    source.nuls = reader->strayNuls();
    *notText = controlHeavy(controls, chars);
    source.rows = reader->takeRows();
    *used = reader->delimiter();
    *dependsOnDelimiter = reader->dependsOnDelimiter();
    return true;
}

// Reads the file under the delimiter chosen, or, with none chosen, under the one the text names (else current).
DelimitedSource readSource(const QString& path, kit::Encoding encoding, const QString& current, QChar chosen)
{
    DelimitedSource source;
    const QString name = displayName(path);
    QFile file(path);
    if (!kit::openRegularFile(file).isEmpty()) {
        source.problem = SourceProblem::CannotOpen;
        return source;
    }
    try {
        QChar used;
        bool depends = false;
        bool notText = false;
        bool read = readRows(file, name, encoding, current, chosen, source, &used, &depends, &notText);
        // The whole text named another delimiter than its first block: a quote may open a field at other places
        // under it, so its rows are made again, the delimiter known.
        const QString final = delimiterFor(source.hints, current);
        const QChar delimiter = final.size() == 1 ? final.at(0) : QChar();
        if (read && chosen.isNull() && depends && delimiter != used) {
            source = DelimitedSource();
            read = file.seek(0) && readRows(file, name, encoding, current, delimiter, source, &used, &depends, &notText);
        }
        if (!read && source.problem == SourceProblem::OutOfMemory) {
            const SourceMessage text = source.text;
            source = DelimitedSource();
            source.problem = SourceProblem::OutOfMemory;
            source.text = text;
            return source;
        }
        if (!read) {
            source = DelimitedSource();
            source.problem = SourceProblem::ReadFailed;
            source.text = {QStringLiteral("The file “%1” could not be read to its end.").arg(name), file.errorString()};
            return source;
        }
        source.dependsOnDelimiter = depends && !source.hints.directoryFile;
        if (notText) {
            source = DelimitedSource();
            source.problem = SourceProblem::NotText;
            source.text = notTextMessage(name, encoding);
        }
    } catch (const std::bad_alloc&) {
        source = DelimitedSource();
        source.problem = SourceProblem::OutOfMemory;
        source.text = {QStringLiteral("There is not enough memory to import “%1”.").arg(name),
                       QStringLiteral("Split the list into smaller files and import them one after another.")};
    }
    return source;
}

} // namespace

DelimitedSource readDelimitedSource(const QString& path, kit::Encoding encoding, const QString& currentDelimiter)
{
    return readSource(path, encoding, currentDelimiter, QChar());
}

DelimitedSource readDelimitedSourceUnder(const QString& path, kit::Encoding encoding, QChar delimiter)
{
    return readSource(path, encoding, QString(delimiter), delimiter);
}

SourceMessage quotedJoinsMessage(const QString& fileName, const QuotedJoins& joins)
{
    const QString explanation =
        joins.rows == 1
            ? QStringLiteral("A field that opens with a double quote runs to the matching quote, line breaks and all. "
                             "If a stray quote opened it, rows of the list are inside it: correct the file and import "
                             "it again.")
            : QStringLiteral("%1 rows hold fields that open with a double quote and run over several lines to the "
                             "matching quote. If a stray quote opened one, rows of the list are inside it: correct the "
                             "file and import it again.")
                  .arg(joins.rows);
    return {QStringLiteral("Row %1 of “%2” takes %3 lines of the file.")
                .arg(joins.longestRow)
                .arg(fileName)
                .arg(joins.longestLines),
            explanation};
}

SourceMessage strayNulsMessage(const QString& fileName, const StrayNuls& nuls)
{
    const QString explanation =
        nuls.rows == 1
            ? QStringLiteral("A NUL is no text: it was left out of the row's values. Check the row; a NUL often means "
                             "that the file was damaged or written by a program that does not write text.")
            : QStringLiteral("%1 rows held NUL characters, the first of them row %2; they were left out of the rows' "
                             "values. Check those rows; a NUL often means that the file was damaged or written by a "
                             "program that does not write text.")
                  .arg(nuls.rows)
                  .arg(nuls.firstRow);
    return {QStringLiteral("Row %1 of “%2” held a NUL character.").arg(nuls.firstRow).arg(fileName), explanation};
}

SourceMessage invalidBytesMessage(const QString& fileName, kit::Encoding encoding)
{
    return {QStringLiteral("Some characters of “%1” are not valid %2 text.").arg(fileName, kit::encodingName(encoding)),
            QStringLiteral("They are shown as “\uFFFD”. If the file was saved on an older Mac or with Windows, import "
                           "it again and choose MacRoman or WindowsANSI as its text encoding.")};
}

} // namespace importer

namespace Module1 {

QString ChangeFileEncoding(const QByteArray& text, bool* invalidBytes)
{
    bool clean = true;
    QString converted = kit::decode(text, importer::encodingForName(importfileencoding), &clean);
    if (invalidBytes)
        *invalidBytes = !clean;
    return converted;
}

} // namespace Module1
