#pragma once

#include <QString>
#include <QStringList>

// The distribution script: a bash script that walks the destination folders and in each deletes the item, copies
// it and gives it to the folder's user, as the job's mode and owner flag ask. Its output protocol: a first line
// holding "executing as user", the destination path of each folder (and any message) as one escaped line, "pp"
// and the count of folders done after each folder, and at the end "---Finished---" followed by the run's own
// token, which no name can print because every name is escaped; it comes only when the helper reached its end
// with every folder served whole, and "---Failed---" with the token in its place when a step failed somewhere.
// The script's exit status is the helper's (0 all served, 1 a step failed, 2 or more refused or cut short).
//
// Root runs it in folders that their users own, so it never works through a link they plant: the folders are
// served by the program's helper kav-safeop, one process for the whole list, which walks from the parent folder by
// descriptors, refusing any link on the way ("Skipped: a symbolic link in the path"), removes by descriptor,
// copies into a folder of its own and moves the copy into place, and gives the item away itself, as chown -R -h on
// its bare name in the folder it reached would. The script still names chown (--chown), which older helpers start
// in each folder, so that a saved script runs under either.
namespace distributortool {

struct ScriptValues
{
    QString parentPath; // the destination parent folder's POSIX path
    QString sourcePath; // the item's POSIX path
    QString sourceName; // the item's name
    QString subfolder;  // the path inside each destination folder, as the user typed it
    QString cpoptions;  // the copy command's option text, as the user typed it
    QStringList folders; // the destination folder list: each name already escaped and quoted (quotedName)
    int copydelete = 0;
    bool setOwner = false;
    QString endToken; // the run's own token on the last line; empty gives the bare end marker
};

// The script text, every line ended by a line feed. The tools come from the tool-path table.
QString distributionScript(const ScriptValues& values);

// The script's last line when every folder was served whole: "---Finished---", a blank and the token.
QString endLine(const QString& token);
// The script's last line when the helper reached its end but a step failed in some folder: "---Failed---", a blank
// and the token.
QString failedLine(const QString& token);
// What the copy options say before a job runs, read once as cp reads its words (long options abbreviated, those that
// take a value taking the next word unless an "=" gives it; short ones clustered, -S and -t taking the rest of the
// word or the next; "--" ending the options; a word taken as a value never read as an option): the refusal of the
// first option that cannot be used (copyOptionRefusal()), and the first option that links (linkingOption()).
struct CopyOptionReading
{
    QString refusal;
    QString linking;
};
CopyOptionReading readCopyOptions(const QString& options);
// The message that refuses a job whose copy options hold -t or -T (or their long forms, abbreviated as cp takes
// them), which name a target of their own that cannot be honoured, or --keep-directory-symlink, which would follow a
// user's link; empty when the options are usable.
QString copyOptionRefusal(const QString& options);
// The option among the copy options that makes each copy a hard link to the source's own file instead (-l, alone
// or among clustered letters, or --link, abbreviated as cp takes it), as it was typed; empty when there is none.
QString linkingOption(const QString& options);
// The message that refuses a job that links (linkingOption()) and gives the item to each folder's user: every
// folder's copy would be the source itself, taken from its owner and given to each user in turn; empty when the
// job does not do both.
QString linkOwnerRefusal(const QString& options, bool setOwner);
// The message that refuses the job before it runs, from one reading of its copy options: copyOptionRefusal()'s, or
// else linkOwnerRefusal()'s; empty when the job may run.
QString jobRefusal(const QString& options, bool setOwner);

// A token for one run: 32 random hexadecimal digits.
QString newEndToken();

// text with a backslash before every backslash, double quote, dollar sign and backquote, so that between double
// quotes it stands for itself.
QString escapedForDoubleQuotes(const QString& text);
// A folder name as the script's folder list holds it: escaped and between double quotes.
QString quotedName(const QString& name);
// One word of a command line: written as it is when it consists only of letters, digits and "-_./=,:+",
// otherwise single-quoted.
QString commandWord(const QString& text);
// The option text split at blanks into words, each a commandWord, joined by single blanks.
QString optionWords(const QString& options);

} // namespace distributortool
