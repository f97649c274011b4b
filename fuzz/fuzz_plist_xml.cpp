// Fuzz target: the XML property-list reader and the writer after it. Whatever the input, reading must end, and
// what the reader made must write and read back to the same tree, but for what the writer promises to change: a
// character XML 1.0 cannot hold (a control character other than TAB, CR and LF, U+FFFE, U+FFFF) in a key is
// written as U+FFFD.
#include "prefs/PlistDescribe.h"
#include "kit/TextStream.h"
#include "prefs/PlistDict.h"

#include <QBuffer>
#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

std::unique_ptr<plistDict> readBody(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    kit::TextInputStream stream;
    stream.open(&buffer, kit::Encoding::UTF8);
    auto root = std::make_unique<plistDict>();
    root->Load(&stream, "root", false, nullptr, nullptr, true);
    return root;
}

// The key as the writer writes it.
QString writtenKey(QString key)
{
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = QChar::ReplacementCharacter;
    }
    return key;
}

// describeTree() of the tree as the writer writes it, its keys written. Empty when two keys of one dictionary
// become the same key, which the tree read back cannot tell apart.
QString describeWritten(const plistDict& node)
{
    QStringList parts;
    QSet<QString> names;
    for (const QString& key : node.types.keys()) {
        const QString name = writtenKey(key);
        if (names.contains(name))
            return QString();
        names.insert(name);
        plistDict single;
        single.types.insert(name, node.types.value(key));
        if (const plistDict* child = node.childNamed(key)) {
            const QString inner = describeWritten(*child);
            if (inner.isEmpty())
                return QString();
            parts.append(name + u':' + node.types.value(key) + inner);
            continue;
        }
        if (node.values.contains(key))
            single.values.insert(name, node.values.value(key));
        const QString one = describeTree(single);
        parts.append(one.mid(1, one.size() - 2));
    }
    const QString body = parts.join(QStringLiteral("; "));
    return node.isArray ? u'[' + body + u']' : u'{' + body + u'}';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto first = readBody(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray written = (first->WriteLines(1).join(u'\n') + QStringLiteral("\n</dict>\n")).toUtf8();
    const auto second = readBody(written);
    const QString expected = describeWritten(*first);
    if (!expected.isEmpty() && expected != describeTree(*second))
        std::abort();
    return 0;
}
