#pragma once

#include <QString>

// What the directory tools may say of their own command lines. A caller may put a password in the wrong place
// ("--password=secret", a stray word, the name of a file), and the tools' messages reach the caller's screen and
// the import log; so they repeat no argument unless it is known to be no secret.
namespace ds {

// "unknown option --password=… (argument 4)": the name of an option when it has the form of one (two hyphens, then
// lower-case letters and hyphens), never a value after "="; "unknown option (argument 4)" for anything else.
// position counts the arguments from 1.
QString unknownOption(const QString& argument, qsizetype position);

} // namespace ds
