// libFuzzer target for the administrator's word list ("Kavrelund Word List" in the Preferences folder): any bytes.
// Every word taken is one trimmed line without a control character, and the list is used only when it holds a
// word of six characters or fewer.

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
    check(Module1::numofwordsCustom == 0 || Module1::numofwordsCustom == words.size() - 1);
    bool anyShort = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& word = words.at(i);
        check(kit::Trim(word) == word);
        for (const QChar c : word)
            check(c.category() != QChar::Other_Control);
        anyShort = anyShort || kit::Len(word) <= 6;
    }
    if (Module1::numofwordsCustom > 0)
        check(anyShort);
    return 0;
}
