#pragma once

#include <QString>

#include <functional>

namespace Module1 {

// Whether a password formula derives its passwords from a master password: it holds "<fw", "<sw", "<aw" or "<n"
// in any letter case.
bool FormulaNeedsMasterPassword(const QString& formula);

// The check the Accounts pane runs before it derives passwords from Module1::pwformulation. masterKey and
// masterKeyConfirm are the texts of the master password field and of its confirmation (the window passes them).
// True when the formula needs no master password, or the master password has at least 3 characters and the
// confirmation equals it byte for byte. Otherwise it queues the alert that says why, calls
// MasterPasswordRejected (the window brings itself to the front, shows the "Passwords" tab, empties both fields
// and puts the focus in the first) and returns false.
bool CheckPassword(const QString& masterKey, const QString& masterKeyConfirm);

// Set by the main window; called by CheckPassword after a refusal.
extern std::function<void()> MasterPasswordRejected;

// Loads the administrator's word list "Kavrelund Word List" from the "Preferences" folder into
// Module1::WordsCustom (words from element 1) and Module1::numofwordsCustom. No file: no custom list, nothing
// said. A line that starts with "*" is a comment, an empty line or a line of blanks is skipped, any other line is
// one word with its outer white space removed; a word holding a control character is left out. Lines may end in LF, CRLF or CR; the
// text is read in the encoding a byte-order mark names, as UTF-16 in either byte order when its content shows it
// (in any script, as the import tells) or its zero bytes do, as UTF-8 when it is valid UTF-8, and otherwise in a
// legacy 8-bit set (the import sheet's, or Mac Roman or Windows Latin 1 as the bytes suggest). A list with at least one word replaces the built-in list, also when none of its words has six
// characters or fewer (WordListServes). A list whose every word was left out is not used: a caution alert says so
// and the built-in list stays in force.
void ReadSourceTextCustom();

// Whether the word list in force gives every word the formula asks for. The third word ("<aw…>") is a word of six
// characters or fewer, which the administrator's list may lack; every other word tag takes any word. False, with a
// caution alert that says so, when the formula asks for a third word from a custom list without such a word: the
// passwords are not made (they would take a long word in its place, or words from a list the administrator
// replaced).
bool WordListServes(const QString& formula);

// The path the custom word list is read from.
QString customWordListPath();

} // namespace Module1
