#pragma once

#include <QString>
#include <QStringList>

// The words of ssh and sudo that a permission run's login acts on, read from what the shell said: whole lines, and
// only lines in the exact shapes ssh and sudo write them. A server's banner or message of the day is text of its
// own, whatever words it holds: "Printer: Permission denied (guests)." names no way of logging in, and a framed
// "@@@@@ WARNING: authorised use only @@@@@" is none of ssh's warnings.
namespace permissionstool::loginwords {

// The lines of what was said (pieces whose line ends are carriage returns), each without its outer blanks.
QStringList saidLines(const QString& text);

// ssh's own warning block about the far computer's key, or about a private key:
// "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @" and its kin, word for word.
bool hostKeyWarning(const QStringList& lines);

// ssh's rejection of one password, another question to follow: "Permission denied, please try again."
bool retryLine(const QStringList& lines);

// sudo's rejection of one password, another question to follow: "Sorry, try again."
bool sudoRetryLine(const QStringList& lines);

// ssh's last word on a login it gave up: "user@host: Permission denied (publickey,password)." The parentheses hold
// the ways of logging in that ssh names (publickey, password, keyboard-interactive, hostbased, gssapi-with-mic,
// gssapi-keyex, gssapi), joined by commas, and nothing else. With methods, the line must also hold that text among
// its names.
bool denialLine(const QStringList& lines, const QString& methods = QString());

// sudo's refusal: "admin is not in the sudoers file.  This incident will be reported."
bool notSudoerLine(const QStringList& lines);

// The login's greeting on the far computer: "Last login: ...".
bool lastLoginLine(const QStringList& lines);

} // namespace permissionstool::loginwords
