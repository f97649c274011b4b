// libFuzzer target for the administrator's word list ("Kavrelund Word List" in the Preferences folder): any bytes.
// Every word taken is one non-empty trimmed line without a control character, of any length; the count is the
// number of words taken, and a list of long words only is used like any other.

#include "FuzzPreferences.h"

#include "accounts/MasterPassword.h"
#include "accounts/Module1.h"
#include "kit/KitString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    static const bool once = [] {
        Module1::init();
        return true;
    }();
    (void)once;
    const QString folder = fuzzsupport::preferencesFolder();
    check(fuzzsupport::writeBytes(folder + QStringLiteral("/Kavrelund Word List"),
                                  QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));

    Module1::ReadSourceTextCustom();
    const QStringList& words = Module1::WordsCustom;
    check(!words.isEmpty() && words.first().isEmpty());
    check(Module1::numofwordsCustom == words.size() - 1);
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words.at(i);
        check(!word.isEmpty());
        check(kit::Trim(word) == word);
        for (const QChar c : word)
            check(c.category() != QChar::Other_Control);
    }
    return 0;
}
