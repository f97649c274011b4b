#pragma once

#include <QString>

// What the Accounts pane's formula controls stand for, and the sample names and password shown in the header of
// the "Concatenation" tab. No widgets: the window's handlers read their controls and call these.
namespace accountsrules {

// ---- Example menus ----------------------------------------------------------------------------------------------
// Each returns the formula text an item stands for; an index outside the menu (no item chosen) stands for nothing.

// User names: first part, separator and second part ("None" at index 0, then the first parts).
QString userNameFirstPart(int index);
QString userNameSeparator(int index);
QString userNameSecondPart(int index);
// Short names: first part, separator and second part (index k from 1 on is first part k - 1).
QString shortNameFirstPart(int index);
QString shortNameSeparator(int index);
QString shortNameSecondPart(int index);

// A formula composed from the three menus: first part, then the separator, then the second part.
QString composeFormula(const QString& first, const QString& separator, const QString& second);

// ---- Case menu --------------------------------------------------------------------------------------------------

// The user-name case change an item of "Case:" stands for: "none", "lowercase", "uppercase", "titlecase"; an empty
// text for an index outside 0 to 3 (the setting is then left as it is).
QString caseChangeForIndex(int index);
// The item that shows a stored case change, ignoring letter case; -1 for any other value.
int caseMenuIndexFor(const QString& caseChange);

// ---- Samples ----------------------------------------------------------------------------------------------------
// The samples are made for one fixed person: first name "Firstname", middle name "Middlename", last name
// "Lastname", user ID 1234567890, group "Group", student ID "1234567890", imported short name "ishort".

// The sample user name after an edit of the formula, its case or its repeat digits: the formula applied to the
// sample person with the repeat count shown in place of the repeat tag. Sets Module1::urpt and the state of
// "Append number for duplicates" as every user-name formulation does.
QString userNameSample();
// The sample user name after a tick of an option box: as userNameSample, and without accents while
// Module1::removeaccents is set.
QString userNameOptionSample();
// The sample short name, built on the sample user name of the current user-name formula: numbered for the repeat,
// filtered to the characters a short name may hold, in lower case while Module1::xlc is set.
QString shortNameSample();
// The sample password of a password formula, filled from a fixed sample row. It is shown as made, never lower-cased.
QString passwordSample(const QString& formula);
// The imported password of the sample row. Deliberately not the configured fallback master password, so that no
// secret of the program appears on screen.
QString sampleImportedPassword();

} // namespace accountsrules
