#pragma once

#include <QString>

// The settings of the pupil file exports and of the folder tree export that accounts/Module1.h does not hold yet
// (it holds Module1::TWGroup, LDGroup, CFInside and CFGInside). Like those they last for one run of the program:
// only the OK of a set-up window writes them, nothing saves them, and every launch starts with them false.
namespace Module1 {

// Tapwright: class folders are named by each pupil's imported group (else Module1::TWGroup names the one class
// folder); the pupil chooses the password in the product; the password is written enciphered.
extern bool TWUseASIP;
extern bool TWPupilChoose;
extern bool TWEncrypt;
// The same three for Lexidrill (its fixed class name is Module1::LDGroup).
extern bool LDUseASIP;
extern bool LDPupilChoose;
extern bool LDEncrypt;

// Folder tree: user folders are named by the short name (else by the user name), and go into a parent folder
// named by the imported group.
extern bool CFUseShortName;
extern bool egf;

// Gives the settings above their launch values, and Module1::PupilCipherKey its default; Module1::init() does the
// same for the others.
void initPupilSettings();

} // namespace Module1
