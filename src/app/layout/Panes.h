#pragma once

namespace layout {

class Builder;

// The main window's controls, in the runs in which the window creates them.
// The creation order is also the stacking order: of two overlapping controls
// of one container, the later lies above.
void distributorListButtons(Builder& b); // run 2
void permissionsListButtons(Builder& b); // run 3
void distributorPane(Builder& b);        // run 4
void moverPane(Builder& b);              // run 5
void permissionsPane(Builder& b);        // run 6
void archiverPane(Builder& b);           // run 7
void distributorNote(Builder& b);        // run 8
void permissionsChmod(Builder& b);       // run 9
void accountsTabs(Builder& b);           // run 10
void concatenationTabs(Builder& b);      // run 11
void accountsStatus(Builder& b);         // run 12
void distributorOwnerBox(Builder& b);    // run 13
void moverExclusions(Builder& b);        // run 14

// Run 11 in parts: the formula tabs and the password tab interleave.
void userNameTab(Builder& b);
void shortNameTabFields(Builder& b);
void passwordTabPresets(Builder& b);
void formulaHelpBoxes(Builder& b);
void passwordTabMaster(Builder& b);
void shortNameTabOptions(Builder& b);

// The keyboard order of the pages and tabs that set their own, once every
// control exists; the Permissions and Archiver pages keep the creation order.
void accountsFocus(Builder& b);
void distributorFocus(Builder& b);
void moverFocus(Builder& b);

} // namespace layout
