#pragma once

#include <string>

// What the helper prints: one line for each line it says, whatever a name in it holds (every control character and
// the backslash escaped), so that no name a user chose can print a line of its own or end a step's output early.
namespace safeop {

// text with every control character and the backslash written as a C escape.
std::string escaped(const std::string& text);
// Prints line, escaped, as one line. A helper that can no longer write ends with status 3, once, however it ends.
void say(const std::string& line);
// Says each line of text (lines separated by line feeds).
void sayLines(const std::string& text);
// Prints a line in a tool's place, as the tool prints it: its names come quoted as the tool quotes them, so only a
// control character that got in some other way (a tool word's own) is escaped, the backslash is left as it is.
void tell(const std::string& line);
void tellLines(const std::string& text);
// While lines is set, what this thread says (say, tell, fail) is appended to *lines instead of being printed: a
// thread that serves a folder beside others keeps the folder's lines for the one that prints them in the folders'
// order. nullptr prints again.
void keepSaidIn(std::string* lines);
// Prints text as it stands (lines kept by another thread).
void printKept(const std::string& text);
// hook runs once before a helper that can no longer write ends (to stop the threads that serve beside it).
void whenLeaving(void (*hook)());
// "path: what: the error's text".
void fail(const std::string& path, const char* what, int error);

// While one helper serves a whole run (serve), a step tells the run that it is still working, so that a step of
// minutes on slow storage is not taken for a far side gone silent: at most every two seconds, a line of its own,
// "kav-safeop TOKEN working: N entries", N the entries the step has done so far. The same count tells how many
// entries the step left as they were (spared or failed), for the line that ends the step in serve.
// Signs start once a token is given; startStep() begins a step's count.
void signWorkWith(const std::string& token);
void startStep();
// An entry of the step was done: changed, or (changed false) left as it was.
void entryDone(bool changed);
long entriesLeft();

// The test seam: with KAV_SAFEOP_GATE set to "kind:fifo", the step of that kind waits before it acts until a
// reader has opened the fifo and a writer has answered on "fifo.go", so that a test can change the folders at
// exactly that moment. With the kind "working", every entry gives a working sign and waits after it, so that a test
// needs no clock to have a step last as long as it likes; with the kind "entry", each entry waits before it is done,
// as on slow storage.
void gate(const char* kind);

} // namespace safeop
