// Fuzz target: the binary property-list reader. Damaged input must be refused without harm; what it accepts must
// hold no more than the bound of its size, and write and read back to the same tree, both as a binary list and as
// the XML text the document reads a binary preferences file through.
#include "prefs/PlistDescribe.h"
#include "kit/TextStream.h"
#include "prefs/BinaryPlist.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The tree the XML reader makes of the text of a top dictionary, read from the line after its "<dict>".
std::unique_ptr<plistDict> readXml(QByteArray text)
{
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    kit::TextInputStream stream;
    stream.open(&buffer, kit::Encoding::UTF8);
    while (!stream.atEnd() && stream.readLine() != QStringLiteral("<dict>")) {
    }
    auto root = std::make_unique<plistDict>();
    root->Load(&stream, "root", false, nullptr, nullptr, true);
    return root;
}

// Says which promise broke, with the two trees, and aborts.
[[noreturn]] void broken(const char* promise, const QString& expected, const QString& actual)
{
    std::fprintf(stderr, "%s\nexpected: %s\nactual:   %s\n", promise, qUtf8Printable(expected.left(2000)),
                 qUtf8Printable(actual.left(2000)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto tree = prefs::bplist::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!tree)
        return 0;
    // Its description is about as long as its text: a tree that holds more than the bound allows was let through.
    const QString described = describeTree(*tree);
    if (described.size() > 2 * prefs::bplist::textBound(qint64(size)))
        broken("the tree holds more than the bound of the file's size", QString::number(size), described);
    const auto back = prefs::bplist::read(prefs::bplist::write(*tree));
    if (!back || describeTree(*back) != described)
        broken("the binary list written reads back otherwise", described, back ? describeTree(*back) : QString());
    if (!tree->isArray) {
        const QString fromXml = describeTree(*readXml(prefs::bplist::xmlText(*tree)));
        if (fromXml != described)
            broken("the XML text written reads back otherwise", described, fromXml);
    }
    return 0;
}
