// kav-safeop: the steps that root takes in users' folders.
//
// Root works in folders that their users own, and a user may swap any folder there for a symbolic link at any
// moment. So this program never looks a path below the parent folder up by name twice: it walks from the parent
// folder one component at a time with openat(O_NOFOLLOW | O_DIRECTORY), keeps the descriptor of the folder it
// reached, and does every change relative to descriptors: removing with unlinkat, copying into a folder of its own
// (mode 0700, root's) made in the destination, from which the copy is moved into place with renameat, and giving
// the item to the user as chown -R -h would, itself, while the copy still lies in that folder of its own. A rename
// replaces a link that a user plants, it never writes through one. The item is copied by cp once for the whole run,
// with the job's options, into a folder of root's own in /var/tmp, and each folder's copy is made from that one by
// this program, descriptor to descriptor (with -l and --reflink, which share the source's own data, cp copies in
// each folder).
//
//   kav-safeop distribute --parent P --sub S --item NAME [--remove] [--copy SOURCE --cp CP] [--chown CHOWN]
//                         [--cp-option WORD]... [--folders-from-input] -- FOLDER...
//
// serves every folder of the list in one process. For each it prints the destination path (P/FOLDER/S) as one line,
// with every control character written as a backslash escape, so that no name can print a line of its own; then any
// message, each on one escaped line; then "pp" and the count of folders done. cp's options keep their meaning where
// the staging folder would change it: -n and -i (nobody can answer) keep an existing file, -u keeps a newer one,
// -b, --backup and -S move it to its backup name first; a file that replaces one keeps its owner, group and mode
// unless -p, -a or --preserve keep the source's (and a folder merged into one gets what they keep); with
// --attributes-only an existing file keeps its data; -l and -s, as cp, make no link where an item exists unless -f
// or --remove-destination; -t and -T, which would send the copy elsewhere, and --keep-directory-symlink, which would
// follow a user's link, refuse the whole job before any folder, and so does -l with --chown, which would give the
// source's own file to each folder's user in turn. Interrupted (SIGINT, SIGHUP, SIGTERM), it removes
// its staging folders and ends as the signal ends a program. Before its first staging folder in a user's folder it
// writes the folders it serves to a record of root's own in /var/tmp, which goes with its last staging folder; a run
// first removes the staging folders that helpers no longer running left, in the folders their records name (a run
// that copies, in /var/tmp too; one that only removes, in each folder it serves too), and a record goes only once
// every folder it names was looked through. A copy that cp could not finish is not placed: the item stays as it was.
// Where a step failed, the last line is "Not served whole: N of M folders". Exit status 0 when every step succeeded,
// 1 when one failed, 2 when the job was refused. A single file's copies are made on a thread for each core it may run
// on (at most eight), each folder by one thread, its lines still printed in the folders'
// order; a folder that needs a staging folder, or is named a second time, is served in its turn by the main thread.
// With --folders-from-input the list is read from standard input as well, each name ended by a NUL byte: a list of any
// length, which no command line could hold.
// With --chown the item is given to the user the folder's name names, as chown -R -h -- FOLDER ITEM run in the
// folder would give it, by this program itself: CHOWN, the chown that helpers before it started in each folder, is
// never started.
//
//   kav-safeop step --root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...
//
// a Permissions step: walks ROOT/PATH from the root folder by descriptors, following a link only inside folders no
// ordinary user can change and opening every other component with O_NOFOLLOW, and carries out the chown or chmod
// TOOL WORDS name on the folder reached, or on the regular file the path ends at (see step()), never running either:
// chmod's mode (as chmod reads and applies it, the umask included), chown's owner spec ("user", "user:group",
// "user:", ":group", names or numbers), -R, -f, -v, -c, --reference=F, --preserve-root and --no-preserve-root, and
// chown's -h, -P and --from=OWNER:GROUP, with what they print and their exit status; words chmod refuses get its own
// lines; any other option, or another tool, is refused with one line that reads as a failure, exit status 1.
//
//   kav-safeop serve --token TOKEN
//
// serves a whole Permissions run in one process: it prints the prompt "kav-safeop TOKEN# ", reads a line holding a
// step's words after "step" (shell-quoted, as the per-call form is typed), or several such steps separated by ";",
// each after the first beginning with "--token TOKEN" and each but the last answered by "kav-safeop TOKEN end of
// step", carries them out as that form does, and prompts again, until "exit" or the end of its input (see Serve.h).
// It never runs a shell; a line that is no step gets one line that reads as a failure.
#include "Distribute.h"
#include "Output.h"
#include "Serve.h"
#include "Step.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage()
{
    safeop::say("usage: kav-safeop distribute --parent P --sub S --item NAME [--remove] [--copy SOURCE --cp CP] "
                "[--chown CHOWN] [--cp-option WORD]... [--folders-from-input] -- FOLDER...");
    safeop::say("       kav-safeop step --root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...");
    safeop::say("       kav-safeop serve --token TOKEN");
    return 2;
}

} // namespace

// Only dispatches: each command lives in its own file.
int main(int argc, char** argv)
{
    // Names in chmod's and chown's messages are quoted in the locale's character set, as those tools quote them.
    std::setlocale(LC_CTYPE, "");
    // Lines go out a folder at a time, and before any program this one starts writes its own.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "step") {
        std::string root, path, fileAs;
        std::vector<std::string> words;
        if (!safeop::stepWords(args, &root, &path, &fileAs, &words))
            return usage();
        const int status = safeop::step(root, path, fileAs, words);
        std::fflush(stdout);
        return status;
    }
    if (command == "serve") {
        const std::string token = argc == 4 && std::strcmp(argv[2], "--token") == 0 ? argv[3] : "";
        if (token.empty() || token.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
            return usage();
        return safeop::serveSteps(token);
    }
    if (command != "distribute")
        return usage();
    const int status = safeop::distributeCommand(args);
    return status < 0 ? usage() : status;
}
