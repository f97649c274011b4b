#include "accounts/MasterPassword.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/TagText.h"
#include "kit/KitString.h"
#include "kit/Places.h"
#include "kit/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Module1 {

std::function<void()> MasterPasswordRejected;

namespace {

constexpr int noteIcon = 2;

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
    if (!QFileInfo::exists(path))
        return;

    QFile file(path);
    QByteArray bytes;
    bool readOk = file.open(QIODevice::ReadOnly);
    if (readOk) {
        bytes = file.readAll();
        readOk = file.error() == QFileDevice::NoError;
    }
    if (!readOk) {
        Alert(QStringLiteral("An error occurred reading the Kavrelund Word List"),
              QStringLiteral("Try installing a new copy of Kavrelund"), 0, true);
        return;
    }

    bool validUtf8 = true;
    QString text = kit::decode(bytes, kit::Encoding::UTF8, &validUtf8);
    if (!validUtf8)
        text = kit::decode(bytes, kit::Encoding::MacRoman);

    int count = 0;
    bool anyShortWord = false;
    for (const QString& line : kit::splitLines(text)) {
        if (!line.isEmpty() && line[0] != u'*') {
            const QString word = kit::Trim(line);
            WordsCustom.append(word);
            ++count;
            anyShortWord = anyShortWord || kit::Len(word) <= 6;
        }
        YieldPoint();
    }

    if (count > 0 && !anyShortWord) {
        Alert(QStringLiteral("The Kavrelund Word List has no word of six characters or fewer."),
              QStringLiteral("Passwords are made from the built-in word list until the list holds at least one "
                             "such word."),
              1, false);
        return;
    }
    numofwordsCustom = count;
}

} // namespace Module1
