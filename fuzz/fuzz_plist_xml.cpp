// Fuzz target: the XML property-list reader and the writer after it. Whatever the input, reading must end, and
// what the reader made must write and read back to the same tree, every key and value as itself.
#include "prefs/PlistDescribe.h"
#include "kit/TextStream.h"
#include "prefs/PlistDict.h"

#include <QBuffer>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto first = readBody(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray written = (first->WriteLines(1).join(u'\n') + QStringLiteral("\n</dict>\n")).toUtf8();
    const auto second = readBody(written);
    if (describeTree(*first) != describeTree(*second))
        std::abort();
    return 0;
}
