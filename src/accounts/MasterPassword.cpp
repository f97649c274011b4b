#include "accounts/MasterPassword.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/RowLoop.h"
#include "accounts/TagText.h"
#include "kit/KitString.h"
#include "kit/OwnFile.h"
#include "kit/Places.h"
#include "kit/TextEncoding.h"
#include "kit/TextStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Module1 {

std::function<void()> MasterPasswordRejected;

namespace {

constexpr int noteIcon = 2;

// The encoding of the word list file, found as the import finds a source's: a byte-order mark, UTF-16 in either
// byte order by its content in any script (kit::utf16ByContent) or by its zero bytes, UTF-8 when the bytes are
// valid UTF-8, and otherwise a legacy 8-bit set: the one the import sheet is set to,
// or, when it names none, Mac Roman or Windows Latin 1 by where the high bytes lie (Mac Roman keeps its accented
// letters in 0x80 to 0x9F, the Latin sets theirs in 0xC0 to 0xFF).
kit::Encoding wordListEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return kit::Encoding::UTF8;
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return kit::Encoding::UTF16;
    if (const std::optional<kit::Encoding> wide = kit::utf16ByContent(bytes, true))
        return *wide;
    if (bytes.contains('\0') && !kit::looksBinary(bytes))
        return kit::Encoding::UTF16;
    bool validUtf8 = true;
    kit::decode(bytes, kit::Encoding::UTF8, &validUtf8);
    if (validUtf8)
        return kit::Encoding::UTF8;
    if (kit::Same(importfileencoding, QStringLiteral("MacRoman")))
        return kit::Encoding::MacRoman;
    if (kit::Same(importfileencoding, QStringLiteral("WindowsANSI")))
        return kit::Encoding::WindowsLatin1;
    qsizetype macLetters = 0;
    qsizetype latinLetters = 0;
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        macLetters += u >= 0x80 && u <= 0x9F;
        latinLetters += u >= 0xC0;
    }
    return macLetters > latinLetters ? kit::Encoding::MacRoman : kit::Encoding::WindowsLatin1;
}

// A word with a control character in it (a NUL, an escape) would put that character into passwords.
bool holdsControl(const QString& word)
{
    for (const QChar c : word)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

bool reject(const QString& message, const QString& explanation)
{
    Alert(message, explanation, noteIcon, false);
    if (MasterPasswordRejected)
        MasterPasswordRejected();
    return false;
}

} // namespace

bool FormulaNeedsMasterPassword(const QString& formula)
{
    for (QStringView prefix : {u"<fw", u"<sw", u"<aw", u"<n"})
        if (tags::containsCi(formula, prefix))
            return true;
    return false;
}

bool CheckPassword(const QString& masterKey, const QString& masterKeyConfirm)
{
    if (!FormulaNeedsMasterPassword(pwformulation))
        return true;
    if (kit::Len(masterKey) < 3)
        return reject(QStringLiteral("Master Password must be 3 or more characters."),
                      QStringLiteral("Your password concatenation creates passwords by algorithim and therefore "
                                     "requires a master password"));
    if (masterKeyConfirm != masterKey)
        return reject(QStringLiteral("Master Password and Confirm Master Password have different passwords."),
                      QStringLiteral("Please re-enter."));
    return true;
}

QString customWordListPath()
{
    return QDir(kit::places::preferencesFolder()).filePath(QStringLiteral("Kavrelund Word List"));
}

void ReadSourceTextCustom()
{
    numofwordsCustom = 0;
    WordsCustom = QStringList{QString()};

    const QString path = customWordListPath();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;

    // The list is the program's own file: another account's link at its name is not read (kit/OwnFile.h), and
    // passwords are made from the built-in list.
    QFile file(path);
    QByteArray bytes;
    QString refusal;
    bool readOk = kit::openOwnFile(file, &refusal).isEmpty();
    if (!refusal.isEmpty()) {
        Alert(QStringLiteral("The Kavrelund Word List was not read"),
              refusal + QStringLiteral(" Passwords are made from the built-in word list until the link is removed, "
                                       "or one of them makes it."),
              1, false);
        return;
    }
    if (readOk) {
        bytes = file.readAll();
        readOk = file.error() == QFileDevice::NoError;
    }
    if (!readOk) {
        Alert(QStringLiteral("An error occurred reading the Kavrelund Word List"),
              QStringLiteral("Try installing a new copy of Kavrelund"), 0, true);
        return;
    }

    const QString text = kit::decode(bytes, wordListEncoding(bytes));

    int count = 0;
    int leftOut = 0;
    for (const QString& line : kit::splitLines(text)) {
        if (!line.isEmpty() && line[0] != u'*') {
            const QString word = kit::Trim(line);
            if (word.isEmpty()) {
                // A line of blanks holds no word: an empty one would make the words of a password nothing.
            } else if (holdsControl(word)) {
                ++leftOut;
            } else {
                WordsCustom.append(word);
                ++count;
            }
        }
        YieldPoint();
    }

    if (count == 0 && leftOut > 0) {
        Alert(QStringLiteral("The Kavrelund Word List has no word that passwords can use."),
              QStringLiteral("%1 of the list held control characters and %2 left out. Passwords are made from the "
                             "built-in word list until the list holds words of plain text.")
                  .arg(leftOut == 1 ? QStringLiteral("The one word") : QStringLiteral("All %1 words").arg(leftOut),
                       leftOut == 1 ? QStringLiteral("was") : QStringLiteral("were")),
              1, false);
        return;
    }

    numofwordsCustom = count;
}

bool WordListServes(const QString& formula)
{
    if (numofwordsCustom < 1 || !tags::containsCi(formula, u"<aw"))
        return true;
    for (int k = 1; k <= numofwordsCustom && k < WordsCustom.size(); ++k) {
        const QString& word = WordsCustom.at(k);
        if (word.size() < derivation::WordLengthLimit || kit::Len(word) < derivation::WordLengthLimit)
            return true;
    }
    constexpr int cautionIcon = 1;
    Alert(QStringLiteral("The Kavrelund Word List has no word of six characters or fewer."),
          QStringLiteral("The password formula takes a word of six characters or fewer from the list (<aw>), and "
                         "the list holds none. Add such a word to the list, or take that tag out of the formula, and "
                         "try again."),
          cautionIcon, false);
    return false;
}

} // namespace Module1
