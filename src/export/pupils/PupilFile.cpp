/*
 * Builds the name and the content of a pupil file in memory; nothing is written to disk here. Each
 * template is assembled and cut at its password placeholder once, on first use, and every file is
 * then the first piece, the pupil's password line and the second piece. passwordMode() and
 * passwordLineText() settle that line beforehand. pupilFileBytes() inserts it unchecked, so the
 * caller must keep line breaks out of it.
 */
#include "export/pupils/PupilFile.h"

#include "accounts/Module1.h"
#include "export/pupils/PupilSettings.h"
#include "kit/Cipher.h"

#include <QStringList>

namespace exportpupils {

namespace {

QString joinLines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\r'));
}

QStringList repeated(const QString& line, int count)
{
    return QStringList(count, line);
}

QString tapwrightTemplate()
{
    QStringList lines{QStringLiteral("Tapwright File Format1"),
                      QStringLiteral("1"),
                      QStringLiteral("Password"),
                      QStringLiteral("None"),
                      QStringLiteral("hk=false"),
                      QStringLiteral("0"),
                      QStringLiteral("Time: 0 minutes 0 seconds")};
    lines += repeated(QStringLiteral("0"), 5);
    lines += QString();
    lines += repeated(QStringLiteral("0"), 188);
    return joinLines(lines);
}

QString lexidrillTemplate()
{
    QStringList lines{QStringLiteral("Lexidrill 3.5 Pupil File Format2"),
                      QStringLiteral("Welcome! Ask your teacher if you cannot sign in."),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      QStringLiteral("Password"),
                      QStringLiteral("0/0"),
                      QStringLiteral("0"),
                      QStringLiteral("False"),
                      QStringLiteral("None")};
    lines += repeated(QString(), 50);
    lines += QStringLiteral("EndHistoryStartLastTest");
    lines += QStringLiteral("0");
    return joinLines(lines);
}

// The template cut at its password placeholder: the UTF-8 bytes before it and after it (line ending included).
struct TemplateParts
{
    QByteArray before;
    QByteArray after;
};

TemplateParts split(const QString& text)
{
    const QString placeholder = QStringLiteral("Password");
    // The first match counts, so no line above the password line may contain the word in any
    // letter case. For Tapwright the match is at 25, and the second piece starts at 33 with the
    // carriage return before "None".
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    return {text.left(at).toUtf8(), text.mid(at + placeholder.size()).toUtf8() + TextFileLineEnding};
}

const TemplateParts& parts(Product product)
{
    static const TemplateParts tapwright = split(templateText(Product::Tapwright));
    static const TemplateParts lexidrill = split(templateText(Product::Lexidrill));
    return product == Product::Tapwright ? tapwright : lexidrill;
}

} // namespace

const QString& templateText(Product product)
{
    static const QString tapwright = tapwrightTemplate();
    static const QString lexidrill = lexidrillTemplate();
    return product == Product::Tapwright ? tapwright : lexidrill;
}

PasswordMode passwordMode(const ProductProfile& product)
{
    // PupilRun asks for the mode once, when it is constructed, so a change of the settings during
    // a run doesn't mix modes.
    if (*product.pupilChoose)
        return PasswordMode::PupilChooses;
    return *product.encrypt ? PasswordMode::Enciphered : PasswordMode::Plain;
}

QString encipheredPassword(const QString& password)
{
    return QStringLiteral("EncryptedB:") +
           kit::Base64Encode(kit::Encrypt(password.toUtf8(), Module1::PupilCipherKey, 0));
}

QString passwordLineText(PasswordMode mode, const QString& password)
{
    switch (mode) {
    // Putting the placeholder's own word back leaves the template unchanged; the password argument
    // is ignored.
    case PasswordMode::PupilChooses:
        return QStringLiteral("Password");
    case PasswordMode::Enciphered:
        return encipheredPassword(password);
    case PasswordMode::Plain:
        break;
    }
    return password;
}

QByteArray pupilFileBytes(Product product, const QString& passwordLine)
{
    const TemplateParts& p = parts(product);
    const QByteArray line = passwordLine.toUtf8();
    QByteArray bytes;
    bytes.reserve(p.before.size() + line.size() + p.after.size());
    bytes += p.before;
    bytes += line;
    bytes += p.after;
    return bytes;
}

QString pupilFileName(const ProductProfile& product, const QString& pupilName)
{
    // "Anna" becomes "Anna.twp" for Tapwright and stays "Anna" for Lexidrill, whose extension is
    // empty. PupilRun checks the finished name, not this function.
    return pupilName + product.extension;
}

} // namespace exportpupils
