#include "import/SourceFile.h"

#include "accounts/Module1.h"
#include "import/HandOver.h"
#include "import/SourceCost.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/Memory.h"

#include <QFile>
#include <QFileInfo>

#include <new>
#include <optional>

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
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists() || info.isDir() || !file.open(QIODevice::ReadOnly)) {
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
    } else if (hasUtf16Bom(head) || (head.contains('\0') && !kit::looksBinary(head))) {
        probe.encoding = kit::Encoding::UTF16;
        probe.encodingFromFile = true;
    }
    if (kit::looksBinary(head)) {
        probe.problem = SourceProblem::NotText;
        probe.text = {QStringLiteral("The file “%1” does not hold text.").arg(name),
                      QStringLiteral("Choose a delimited text file, a directory-service import file or an XML user "
                                     "export.")};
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
// first block. False when the file could not be read to its end.
bool readRows(QFile& file, kit::Encoding encoding, const QString& current, QChar delimiter, DelimitedSource& source,
              QChar* used, bool* sawQuote)
{
    kit::Decoder decoder(encoding);
    std::optional<DelimitedRowReader> reader;
    std::optional<SourceCostMeter> cost;
    const bool wide =
        encoding == kit::Encoding::UTF16 || encoding == kit::Encoding::UTF16BE || encoding == kit::Encoding::UTF16LE;
    const auto feed = [&](const QString& text) {
        if (!reader) {
            // The delimiter the rows will be split at, as far as the first block tells it: a TAB or a ";" further
            // on changes it only for a text whose quotes must then be read again.
            if (delimiter.isNull()) {
                const QString guessed = delimiterFor(layoutOf(text), current);
                delimiter = guessed.size() == 1 ? guessed.at(0) : QChar();
            }
            reader.emplace(delimiter);
            reader->expectChars(wide ? file.size() / 2 : file.size());
            // The first block's rows are counted in full; then the rows the reader makes are counted as wide.
            cost.emplace();
            cost->feed(text);
            reader->feed(text);
            return;
        }
        const qsizetype rowsBefore = reader->rowCount();
        reader->feed(text);
        const qsizetype rows = reader->rowCount() - rowsBefore;
        cost->count(rows, qMax<qsizetype>(0, text.size() - rows));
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
        if (!fits(cost->projected(read, file.size()), displayName(file.fileName()), &source.text)) {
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
    source.rows = reader->takeRows();
    *used = reader->delimiter();
    *sawQuote = reader->sawQuote();
    return true;
}

} // namespace

DelimitedSource readDelimitedSource(const QString& path, kit::Encoding encoding, const QString& currentDelimiter)
{
    DelimitedSource source;
    const QString name = displayName(path);
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        source.problem = SourceProblem::CannotOpen;
        return source;
    }
    try {
        QChar used;
        bool sawQuote = false;
        bool read = readRows(file, encoding, currentDelimiter, QChar(), source, &used, &sawQuote);
        // The whole text named another delimiter than its first block: a quote may open a field at other places
        // under it, so its rows are made again, the delimiter known.
        const QString final = delimiterFor(source.hints, currentDelimiter);
        const QChar delimiter = final.size() == 1 ? final.at(0) : QChar();
        if (read && sawQuote && delimiter != used) {
            source = DelimitedSource();
            read = file.seek(0) && readRows(file, encoding, currentDelimiter, delimiter, source, &used, &sawQuote);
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
    } catch (const std::bad_alloc&) {
        source = DelimitedSource();
        source.problem = SourceProblem::OutOfMemory;
        source.text = {QStringLiteral("There is not enough memory to import “%1”.").arg(name),
                       QStringLiteral("Split the list into smaller files and import them one after another.")};
    }
    return source;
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
