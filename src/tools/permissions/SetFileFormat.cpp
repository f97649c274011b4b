/*
 * Turns a permission set into "key=value" lines and back. setFileText flattens the values and
 * setFileBytes chooses the encoding; readSetFile tests the bytes first, then takes its lines
 * either from a text stream or from rawLines, and feeds both through one parsing loop. The writer
 * and the loop must agree on the keys and on the order of the fields in a line.
 */
#include "tools/permissions/SetFileFormat.h"

#include "kit/FileName.h"
#include "kit/TextStream.h"

#include <QBuffer>

#include <QStringList>

namespace permissionstool {

namespace {

const QChar Tab(u'\t');

// A value as the format can hold it: on one line, and for a field of a "bpline=" line without a TAB.
QString oneLine(QString value)
{
    // A CR LF pair becomes two blanks, as each character is replaced by itself.
    return value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString oneField(const QString& value)
{
    return oneLine(value).replace(Tab, QLatin1Char(' '));
}

bool keyIs(const QString& key, const char* name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

BPermissionLine lineFromFields(const QString& value)
{
    const QStringList fields = value.split(Tab);
    // Missing fields read as empty and replace whatever a new BPermissionLine starts with; fields
    // after the fifth are dropped. "/a", TAB, "jo" gives path "/a", owner "jo" and three empty
    // fields.
    const auto field = [&fields](int n) { return n < fields.size() ? fields.at(n) : QString(); };
    BPermissionLine line;
    line.path = field(0);
    line.owner = field(1);
    line.group = field(2);
    line.chownArgs = field(3);
    line.chmodArgs = field(4);
    return line;
}

} // namespace

QString setFileName(int position, const QString& name)
{
    QString safeName = oneLine(name);
    safeName.replace(QLatin1Char('/'), QStringLiteral("%2F")).replace(QChar(u'\0'), QStringLiteral("%00"));
    // The name is added after arg() has run, so a "%1" in it stays as typed. Position 7 with "A/B"
    // gives "007-A%2FB"; position 1234 keeps its four digits.
    return QStringLiteral("%1-").arg(position, 3, 10, QLatin1Char('0')) + safeName;
}

QString setFileText(const BPermissionSet& set)
{
    // The name must come first: readSetFile starts a set at this line and skips what stands before
    // it.
    QString text = QStringLiteral("name=") + oneLine(set.name) + QLatin1Char('\n');
    text += QStringLiteral("user=") + oneLine(set.user) + QLatin1Char('\n');
    text += QStringLiteral("ip=") + oneLine(set.ip) + QLatin1Char('\n');
    for (const BPermissionLine& line : set.bpLine) {
        const QStringList fields{oneField(line.path), oneField(line.owner), oneField(line.group),
                                 oneField(line.chownArgs), oneField(line.chmodArgs)};
        text += QStringLiteral("bpline=") + fields.join(Tab) + QLatin1Char('\n');
    }
    return text;
}

QByteArray setFileBytes(const BPermissionSet& set)
{
    const QString text = setFileText(set);
    // encodeFileName serves for the whole text here, as the counterpart of the decodeFileName that
    // rawLines applies to each line.
    return kit::holdsRawBytes(text) ? kit::encodeFileName(text) : text.toUtf8();
}

namespace {

// The lines of a file that is no UTF-8, each byte that is not part of valid UTF-8 kept (kit::decodeFileName); lines
// end at LF, CR LF or CR.
QStringList rawLines(const QByteArray& bytes)
{
    QStringList lines;
    // Left in place, the mark would become part of the first key, and a "name=" there would not be
    // recognized.
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0; // a byte-order mark, as a UTF-8 file may begin
    for (qsizetype i = start; i < bytes.size(); ++i) {
        if (bytes.at(i) != '\r' && bytes.at(i) != '\n')
            continue;
        lines.append(kit::decodeFileName(bytes.mid(start, i - start)));
        // Steps over the LF of a CR LF pair, which would otherwise give an empty line of its own.
        if (bytes.at(i) == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack a line end; after a final line end nothing is left, so no empty line
    // is added.
    if (start < bytes.size())
        lines.append(kit::decodeFileName(bytes.mid(start)));
    return lines;
}

} // namespace

int readSetFile(QIODevice* device, SetList& sets)
{
    QByteArray bytes = device->readAll();
    QStringList raw;
    const bool text = kit::isTextName(bytes);
    if (!text)
        raw = rawLines(bytes);
    // The buffer reads from bytes itself, which must stay alive and unchanged while the stream is
    // in use.
    QBuffer buffer(&bytes);
    kit::TextInputStream in;
    if (text && (!buffer.open(QIODevice::ReadOnly) || !in.open(&buffer, kit::Encoding::UTF8)))
        return 0;
    int added = 0;
    BPermissionSet* current = nullptr; // a file's lines belong to the sets that file starts
    qsizetype next = 0;
    while (text ? !in.atEnd() : next < raw.size()) {
        const QString line = text ? in.readLine() : raw.at(next++);
        // Only the first "=" divides: "name=a=b" names the set "a=b". A line without one is all
        // key, so a bare "name" starts a set with an empty name.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? line : line.left(equals);
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        if (keyIs(key, "name")) {
            auto set = std::make_shared<BPermissionSet>();
            set->name = value;
            sets.append(set);
            // The shared pointer in sets keeps the set alive, so current stays valid as more sets
            // are appended.
            current = set.get();
            ++added;
        } else if (!current) {
            continue;
        } else if (keyIs(key, "user")) {
            // A repeated "user=" or "ip=" replaces the earlier value, whereas each "bpline=" adds
            // a line.
            current->user = value;
        } else if (keyIs(key, "ip")) {
            current->ip = value;
        } else if (keyIs(key, "bpline")) {
            current->bpLine.append(lineFromFields(value));
        }
    }
    // readSetFolder counts back from the end of sets by this number to find the sets of this file,
    // so it must match the appends exactly.
    return added;
}

} // namespace permissionstool
