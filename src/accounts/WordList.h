#pragma once

#include <QString>

// The built-in password word list. The program carries it as one text constant: the words joined by carriage
// returns, in Mac Roman, enciphered with the string cipher under WordListKey at offset 0, and written as Base64.
// The constant is made at build time from the plain list in the repository (accounts/data/wordlist.txt).
namespace Module1 {

// The cipher key of the stored list. It only keeps the list from being read at a glance; it protects nothing.
inline const QString WordListKey = QStringLiteral("bramble");

// The stored constant, as the build made it.
QString BuiltinWordListStored();

// Fills Module1::words (words from element 1, element 0 empty) and Module1::numofwords from the stored constant.
// Called once at start-up, after the line-break globals are set. A failure queues the alert "An error occurred
// reading this applications internal data" and leaves the list as it was; it never raises.
void ReadSourceText();

// The steps of ReadSourceText for any stored text: Base64, decipher, Mac Roman, one word per carriage-return
// separated field, stored untrimmed; yields once per word. False with the reason in *error, and nothing changed,
// when the text is not Base64 as the build writes it, does not decipher to text, or the carriage-return global
// is not set.
bool LoadWordList(const QString& stored, QString* error = nullptr);

} // namespace Module1
