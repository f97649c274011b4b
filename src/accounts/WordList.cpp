#include "accounts/WordList.h"

#include "accounts/Module1.h"
#include "kit/Cipher.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/TextEncoding.h"

namespace Module1 {

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Deciphered under the right key the list is text: printable characters, the carriage returns between the words
// and at most tabs and line feeds besides. Deciphering anything else gives bytes of every value, other control
// characters among them.
bool isListText(const QByteArray& bytes)
{
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

bool LoadWordList(const QString& stored, QString* error)
{
    const QByteArray enciphered = kit::Base64Decode(stored);
    if (stored.isEmpty() || kit::Base64Encode(enciphered) != stored)
        return fail(error, QStringLiteral("the stored list is not Base64"));
    const QByteArray plain = kit::Decrypt(enciphered, WordListKey, 0);
    if (!isListText(plain))
        return fail(error, QStringLiteral("the stored list does not decipher to text"));
    const QString text = kit::decode(plain, kit::Encoding::MacRoman);
    if (vchr13.isEmpty())
        return fail(error, QStringLiteral("the line-break globals are not set"));

    const QStringList fields = text.split(vchr13);
    const int count = kit::CountFields(text, vchr13);
    numofwords = count;
    words = QStringList(QString());
    words.reserve(count + 1);
    for (int i = 0; i < count; ++i) {
        words.append(fields.value(i));
        kit::YieldToNextThread();
    }
    return true;
}

void ReadSourceText()
{
    if (!LoadWordList(BuiltinWordListStored()))
        Alert(QStringLiteral("An error occurred reading this applications internal data"),
              QStringLiteral("Try installing a new copy of Kavrelund"), 0, true);
}

} // namespace Module1
