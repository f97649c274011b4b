// libFuzzer target for the XML user-export readers: any bytes as an export (decoded as UTF-8), and the same text
// read in both layouts once normalised. Every record must have the fields of its layout, no field may hold a TAB or
// a line break, the password type must be one of the three, and there can be no more records than record starts in
// the normalised text.

#include "import/XmlUserExport.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRecords(const QStringList& records, bool server, const QString& text)
{
    const QString start = server ? QStringLiteral("uid = ") : QStringLiteral("<user name");
    check(records.size() <= text.count(start, Qt::CaseInsensitive));
    for (const QString& record : records) {
        const QStringList fields = record.split(u'\t');
        check(fields.size() == (server ? 5 : 4));
        check(!record.contains(u'\r') && !record.contains(u'\n'));
        const QString& type = fields.at(fields.size() - 2);
        check(type == QLatin1String("encrypted") || type == QLatin1String("crypt") ||
              type == QLatin1String("clearText"));
    }
}

// The text from line 4 on, lines ending at LF, CRLF or a bare CR.
QString fromLineFour(const QString& text)
{
    qsizetype pos = 0;
    for (int line = 0; line < 3 && pos < text.size(); ++line) {
        while (pos < text.size() && text.at(pos) != u'\n' && text.at(pos) != u'\r')
            ++pos;
        if (pos < text.size()) {
            ++pos;
            if (text.at(pos - 1) == u'\r' && pos < text.size() && text.at(pos) == u'\n')
                ++pos;
        }
    }
    return text.mid(pos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const importer::XmlUserExport read = importer::readXmlUserExport(text);
    checkRecords(read.records, read.serverLayout, importer::normaliseXmlText(fromLineFour(text)));

    const QString normalised = importer::normaliseXmlText(text);
    check(!normalised.contains(u'\t') && !normalised.contains(u'\r') && !normalised.contains(u'\n'));
    checkRecords(importer::xmlRecords(normalised, true), true, normalised);
    checkRecords(importer::xmlRecords(normalised, false), false, normalised);
    return 0;
}
