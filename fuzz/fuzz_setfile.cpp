// libFuzzer target for the reader of saved permission set files: any bytes. Every set read must come back the
// same from the text the writer makes of it, so that a hand-edited file, once saved, keeps what was read.

#include "tools/permissions/SetFileFormat.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

permissionstool::SetList read(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    permissionstool::SetList sets;
    permissionstool::readSetFile(&buffer, sets);
    return sets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    const permissionstool::SetList sets = read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const auto& set : sets) {
        const permissionstool::SetList again = read(permissionstool::setFileBytes(*set));
        check(again.size() == 1);
        check(again.first()->name == set->name && again.first()->user == set->user && again.first()->ip == set->ip);
        check(again.first()->bpLine == set->bpLine);
        check(!permissionstool::setFileName(1, set->name).contains(QLatin1Char('/')));
    }
    return 0;
}
