#pragma once

#include <QString>
#include <QStringList>

// The rules of the "Folders Export Setup" window without the window: what its controls show when it opens, what
// "Create parent folders from groups" does, how the two inner folder lists are read from and shown in their text
// areas, and what OK stores. The four settings carry over from one opening to the next, for the run of the program.
namespace exportpupils {

// The longest inner folder name, in characters; longer lines are cut without notice.
inline constexpr int InnerFolderNameLimit = 29;

// The items of NameMenu: 0 "Short Names" (Module1::CFUseShortName true), 1 "Names/Usernames".
const QStringList& nameMenuItems();

// A list of names (elements 1 on) as its text area shows it: joined by carriage returns, none after the last.
QString joinFolderNames(const QStringList& names);
// A text area's text as a list (element 0 empty, names from 1): carriage returns at its end removed, then one name
// per line, each cut to its first InnerFolderNameLimit characters, untrimmed; a blank line gives an empty name in
// its place. Nothing left: no names. The window hands in its text with carriage returns between the lines.
QStringList parseFolderNames(const QString& text);

// What the window's controls show.
struct FoldersSetupForm
{
    int nameMenu = 1;                // NameMenu's index
    bool egf = false;                // "Create parent folders from groups"
    QString inside;                  // insidefolderfield, lines separated by carriage returns
    QString groupInside;             // ginsidefolderfield
    bool groupInsideEnabled = false; // ginsidefolderfield enabled
    bool groupInsideFocused = false; // ginsidefolderfield has the focus with its whole text selected

    bool operator==(const FoldersSetupForm&) const = default;
};

// The open events (NameMenu's and the window's): the form filled from the settings; ticking the group box runs
// its action as a click does.
FoldersSetupForm openFoldersSetup();

// egfbox's action, after form.egf changed: ticked enables the group area, focuses it and selects its text;
// unticked disables it and keeps its text.
void egfChanged(FoldersSetupForm& form);

// OK, before the window refreshes the Export tab's buttons and closes: both lists are stored whether the group
// box is ticked or not.
void storeFoldersSetup(const FoldersSetupForm& form);

} // namespace exportpupils
