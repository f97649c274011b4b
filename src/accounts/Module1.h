#pragma once

#include "accounts/StringMatrix.h"
#include "accounts/UClass.h"
#include "kit/FolderItem.h"
#include "kit/LogText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The application's shared settings and state, read and written directly by the functions and workers that need
// them. Every value here gets its initial value from init(); the run-time defaults that start-up code sets later
// (the application's and the main window's open events) are noted beside each one.
namespace Module1 {

// ---- Import hand-over -------------------------------------------------------------------------------------------

// The import source, one element per row from element 1 on (element 0 stays empty).
extern QStringList tline;
// Field delimiter of a delimited source; "," at run time.
extern QString delim;
// The first source row is a header.
extern bool ignoreFirstLine;
// The source is an XML user export, and that export has the server layout.
extern bool IsXML;
extern bool isXxML;
// The rows of a delimited source are a directory import file's records: they keep the file's escapes of a
// backslash ("\\") and of a comma inside a value ("\,"), which the table build takes back for each field.
extern bool DirectoryFileRows;
// Imported users are present.
extern bool hasusers;
// The source kind chosen in the import source sheet: 0 cancelled, 1 file, 3 user folders, 4 group folders,
// 6 users of the directory node.
extern int ich;
// Name and POSIX path of the last imported file.
extern QString ImportedFileName;
extern QString ImportedShellPath;
// "UTF-8", "MacRoman" or "WindowsANSI"; empty until the source sheet has been answered.
extern QString importfileencoding;
// The import window's field names in list order (from element 0), and also the custom text export's column
// templates.
extern QStringList sor;

// ---- User table and grid model (the per-row arrays live in UsersModule) -----------------------------------------

// Number of rows of the user table; rows are 1 to numofusers, element 0 is the scratch row.
extern int numofusers;
// Per-row student ID.
extern QStringList studentID;
// One row record per row; element 0 holds the scratch row's record once the application has opened (null before).
extern QList<std::shared_ptr<UClass>> Users;
// The grid: cell (row, column), row 0 and column 0 unused.
extern StringMatrix ImportMatrix;
// Heading of grid column c at element c; element 0 unused.
extern QStringList ImportedFields;
// Number of grid columns.
extern int icols;

// ---- Formulation settings ---------------------------------------------------------------------------------------

// User-name template, its case change ("none", "lowercase", "uppercase", "titlecase"; anything else changes
// nothing), and the repeat count its repeat tag sets (0 = no repeat).
extern QString concformat;
extern QString casechange;
extern int urpt;
// Minimum digits of a repeat number, less one (0, 1 or 2; any other value counts as 0).
extern int fd;
// Formulate user names also for rows with an imported one; cut last names at their first "-"; fold accents.
extern bool oiu;
extern bool rh;
extern bool removeaccents;
// Short-name template and its options.
extern QString ConcFormatS;
extern bool xoiu;
extern bool xrh;
extern bool removeAccentsShort;
extern bool xlc;
// The characters a short name may hold; set at start-up from the OS release.
extern QString legalsnchars;
// Password formula and its options.
extern QString pwformulation;
extern bool oip;
extern bool lcap;
extern bool pwfun;
// Saved password presets, one element each (no element at start).
extern QStringList passwordpresets;
// The master password as typed into the Accounts pane; in memory only, never saved.
extern QString mpass;
// Derives passwords in place of the master password while mpass is empty: the preferences file's
// "FallbackMasterPassword", read at start and written at quit when it is not the default. The default
// (defaultFallbackMasterPassword) is the value earlier releases used, so that passwords they made without a master
// password can be made again. Like mpass it goes into no log and no preset.
extern QString FallbackMasterPassword;
QString defaultFallbackMasterPassword();

// ---- Password word lists ----------------------------------------------------------------------------------------

// The built-in list, elements 1 to numofwords.
extern QStringList words;
extern int numofwords;
// The administrator's own list, elements 1 to numofwordsCustom; 0 means the built-in list is used.
extern QStringList WordsCustom;
extern int numofwordsCustom;

// ---- Line breaks (set once at start-up) -------------------------------------------------------------------------

extern QString vchr9;  // tab
extern QString vchr10; // line feed
extern QString vchr13; // carriage return

// ---- Duplicate reports, cancel and progress ---------------------------------------------------------------------

// "No export or preview done yet." and "No appending numbers for duplicates were done." at run time. The append log
// grows to millions of lines on a roster of many duplicates, so it keeps one byte a character while it can.
extern QString dupinfo;
extern kit::LogText appendreport;
// The progress sheet's Stop (and the Mover's and Permissions' stop buttons) sets it; row loops poll it.
extern bool cncld;
// A worker stopped because of cncld.
extern bool ThreadCancelled;

// The progress sheet's fields: written by the code that starts a job and by its worker, applied by the sheet's
// timer. clse makes the sheet close on its next tick.
struct ProgressFields
{
    int max = 0;
    int val = 0;
    QString message;
    bool Rfresh = false;
    bool clse = false;
    bool doAReport = false;
};
extern ProgressFields progress;
// The tenth of rows last written into the sheet's value; never reset between runs.
extern int pbvalue;
// Called once per row (1-based) by the workers: writes row / 10 into the sheet's value when that tenth changed.
// It also hands the row to the row gate of RowLoop.h, where a test may hold the run.
void pbscaler(int row);

// The main window's "Append number for duplicates" check box as the logic sees it. User-name formulation unticks
// and disables it while a repeat tag is in force and enables it otherwise; the window shows the change when
// DupNumberBoxChanged is called and writes value back when the user clicks the box.
struct CheckBoxState
{
    bool value = false;
    bool enabled = true;
};
extern CheckBoxState DupNumberBox;
extern std::function<void()> DupNumberBoxChanged;

// ---- Batch settings of the users export -------------------------------------------------------------------------

extern QString XShell;
extern QString XSharepoint;
extern bool DORURHomeShortname; // true at run time
extern QString AFPURL;
extern QString DORURPath;
extern QString DORURDiskQuota;
extern QString DORURPicturePath;
extern QString CommentBatch;
extern QString DORURKeywords;
extern QString DORUREmail;
extern QString DORURWeblog;
extern QString DORURChatAIM;
extern QString DORURChatICQ;
extern QString DORURChatJabber;
extern QString DORURChatMSN;
extern QString DORURChatYahoo;
extern QString ASIPMADm;
extern bool DORURUseEmailasForward;
extern QString WinPath;
extern QString WinHD;
extern QString WinProfilePath;
extern QString WinLoginScript;
extern int GID;         // 20 at run time; 0 = the imported one
extern int GIDStart;    // 1000 at run time
extern double UIDStart; // 1025 at run time (main window's open); 0 = keep the imported IDs
extern bool DORURExportGroups;
extern QString ComputerListNaming;

// ---- Custom text export -----------------------------------------------------------------------------------------

extern QString TextDelim; // "," at run time (main window's open)
extern QString DelimitedTextLineEnding;
extern QString DelimitedTextHeader;
extern QString ctheading;

// ---- Pupil and folder exports -----------------------------------------------------------------------------------

extern QString TWGroup;
extern QString LDGroup;
// The key that enciphered pupil passwords are made with: the preferences file's "PupilCipherKey", read at start.
// The programs that read pupil files need the same key, so a file without the entry gives the key earlier
// releases used (defaultPupilCipherKey). Enciphering hides a password from a casual look and protects nothing:
// whoever has the key reads every such password.
extern QString PupilCipherKey;
QString defaultPupilCipherKey();
extern QStringList CFInside;  // names from element 1
extern QStringList CFGInside; // names from element 1

// ---- Files of the exports and folders of the Mover (an invalid item is "none") ----------------------------------

extern kit::FolderItem fim;
extern kit::FolderItem fimg;
extern kit::FolderItem sf;
extern kit::FolderItem df;

// ---- Finder labels ----------------------------------------------------------------------------------------------

// Eight empty names at start; the main window's open puts the seven label names in.
extern QStringList LabelNames;

// ---- Start-up and shut-down guards ------------------------------------------------------------------------------

extern bool openingWindow;
extern bool quitting;

// ---- Alerts -----------------------------------------------------------------------------------------------------

// The one-slot alert queue: a second alert before the interface shows the first replaces it.
struct AlertSlot
{
    bool pending = false;
    QString message;
    QString explanation;
    int icon = 0; // 0 stop, 1 caution, anything else note
    bool beep = false;
};
extern AlertSlot alert;
void Alert(const QString& message, const QString& explanation, int icon, bool beep);

// Gives every global here and every array of UsersModule its initial value; run once before anything else and by
// tests that need a fresh start. Run-time defaults are left to start-up.
void init();

} // namespace Module1
