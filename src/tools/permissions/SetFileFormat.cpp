#include "tools/permissions/SetFileFormat.h"

#include "kit/TextStream.h"

#include <QStringList>

namespace permissionstool {

namespace {

const QChar Tab(u'\t');

// A value as the format can hold it: on one line, and for a field of a "bpline=" line without a TAB.
QString oneLine(QString value)
{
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
    return QStringLiteral("%1-").arg(position, 3, 10, QLatin1Char('0')) + safeName;
}

QString setFileText(const BPermissionSet& set)
{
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

int readSetFile(QIODevice* device, SetList& sets)
{
    kit::TextInputStream in;
    if (!in.open(device, kit::Encoding::UTF8))
        return 0;
    int added = 0;
    BPermissionSet* current = nullptr; // a file's lines belong to the sets that file starts
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? line : line.left(equals);
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        if (keyIs(key, "name")) {
            auto set = std::make_shared<BPermissionSet>();
            set->name = value;
            sets.append(set);
            current = set.get();
            ++added;
        } else if (!current) {
            continue;
        } else if (keyIs(key, "user")) {
            current->user = value;
        } else if (keyIs(key, "ip")) {
            current->ip = value;
        } else if (keyIs(key, "bpline")) {
            current->bpLine.append(lineFromFields(value));
        }
    }
    return added;
}

} // namespace permissionstool
