#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How the directory tools read their command lines, and what they may say of them. A caller may put a password in
// the wrong place ("--password=secret", a stray word, the name of a file), and the tools' messages reach the
// caller's screen and the import log; so they repeat no argument unless it is known to be no secret.
namespace ds {

// "unknown option --password=… (argument 4)": the name of an option when it has the form of one (two hyphens, then
// lower-case letters and hyphens), never a value after "="; "unknown option (argument 4)" for anything else.
// position counts the arguments from 1.
QString unknownOption(const QString& argument, qsizetype position);

// The syntax of one tool: its options, each with a value, and how many operands it takes.
struct CommandSyntax
{
    QStringList options; // such as "-e" and "--datadir"; each takes the next argument as its value
    qsizetype fewestOperands = 0;
    qsizetype mostOperands = 0;
    // Whether options may also follow the last operand, as the server's dsimport takes "--username NAME" after
    // its file, node and duplicate letter.
    bool optionsAfterOperands = false;
};

struct CommandLine
{
    QList<std::pair<QString, QString>> options; // in the order given
    QStringList operands;
    bool help = false; // "-h" or "--help" in the place of the first option
};

// Reads a command line: options come first, and "--" or the first argument that is no option ends them. From
// there the operands are taken by their places, whatever they look like, so that a node path "-h" or a file named
// "--datadir" is an operand and never an option; an operand that may be left out (beyond fewestOperands) is taken
// unless it looks like an option. With optionsAfterOperands, options may follow the operands (not after "--"; the
// help option only ever comes first). False for a command line of any other form: *error then holds the message
// for a wrong or misplaced option, or is empty where the operands are too few or too many, and *operandsFound tells
// how many arguments stood where operands belong (options and their values not counted).
bool readCommandLine(const QStringList& arguments, const CommandSyntax& syntax, CommandLine* line, QString* error,
                     qsizetype* operandsFound);

} // namespace ds
