// Fuzz target: the binary property-list reader. Damaged input must be refused without harm; what it accepts must
// hold no more than the bound of its size, counted for every entry the tree holds, and write and read back to the
// same tree, both as a binary list and as the XML text the document keeps beside a binary preferences file.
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
    prefs::bplist::Counted counted;
    const auto tree =
        prefs::bplist::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), nullptr, &counted);
    if (!tree)
        return 0;
    // What the tree holds and the length of its text, taken from the tree read, are at most what the reader counted
    // as it read, and that within the bounds of the file's size.
    const QString described = describeTree(*tree);
    const qint64 held = prefs::bplist::treeBytes(*tree);
    if (held > counted.treeBytes)
        broken("the reader counted less than the tree holds", QString::number(held),
               QString::number(counted.treeBytes));
    if (!prefs::bplist::holds(counted, qint64(size)))
        broken("the tree or its text holds more than the bounds of the file's size", QString::number(size), described);
    const QByteArray text = prefs::bplist::xmlText(*tree);
    const qint64 characters = QString::fromUtf8(text).size();
    if (characters > counted.textCharacters)
        broken("the reader counted less than the text of the tree", QString::number(characters),
               QString::number(counted.textCharacters));
    // The writer writes what the reader reads back, or refuses the list (one that the file's own size allowed but
    // that its list written anew, in fewer bytes, would not), saying why.
    QString refusal;
    const QByteArray written = prefs::bplist::write(*tree, &refusal);
    if (written.isEmpty()) {
        if (refusal.isEmpty())
            broken("the writer wrote nothing and said no reason", described, QString());
    } else {
        const auto back = prefs::bplist::read(written);
        if (!back || describeTree(*back) != described)
            broken("the binary list written reads back otherwise", described, back ? describeTree(*back) : QString());
    }
    if (!tree->isArray) {
        const QString fromXml = describeTree(*readXml(text));
        if (fromXml != described)
            broken("the XML text written reads back otherwise", described, fromXml);
    }
    return 0;
}
