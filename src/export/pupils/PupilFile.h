#pragma once

#include "export/pupils/PupilProduct.h"

#include <QByteArray>
#include <QString>

// The pupil file of each product: the product's fixed template, lines separated by a lone carriage return, with
// the pupil's password line filled in; written in UTF-8 as one line of a text file, so one line ending follows the
// last template line. Every line but the password line is the product's own and never varies.
namespace exportpupils {

// The line ending that text files written on this system end their lines with; the last bytes of a pupil file.
inline constexpr char TextFileLineEnding[] = "\n";

// The product's template, "Password" on its password line, without a carriage return after the last line.
const QString& templateText(Product product);

// What goes on the password line, in this order of precedence.
enum class PasswordMode {
    PupilChooses, // the line keeps the template's "Password": the pupil sets one in the product
    Enciphered,   // "EncryptedB:" and the Base64 text of the enciphered password
    Plain,        // the password as it is
};
PasswordMode passwordMode(const ProductProfile& product);

// "EncryptedB:" followed by the one-line Base64 text of the password (UTF-8) enciphered with
// Module1::PupilCipherKey and offset 0.
QString encipheredPassword(const QString& password);

// The password line for a password (not used in PupilChooses mode).
QString passwordLineText(PasswordMode mode, const QString& password);

// The whole file: the template with the first "Password" (in any letter case) replaced by the line, in UTF-8, and
// the line ending.
QByteArray pupilFileBytes(Product product, const QString& passwordLine);

// The file name of a pupil: the pupil name followed by the product's extension.
QString pupilFileName(const ProductProfile& product, const QString& pupilName);

} // namespace exportpupils
