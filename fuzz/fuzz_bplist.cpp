// Fuzz target: the binary property-list reader. Damaged input must be refused without harm, and what it accepts
// must write and read back to the same tree.
#include "prefs/PlistDescribe.h"
#include "prefs/BinaryPlist.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto tree = prefs::bplist::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!tree)
        return 0;
    const auto back = prefs::bplist::read(prefs::bplist::write(*tree));
    if (!back || describeTree(*back) != describeTree(*tree))
        std::abort();
    return 0;
}
