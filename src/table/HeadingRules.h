#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What every attribute heading means to the user table: which array a column under it fills, how a value becomes
// the stored value, and what the grid model cell of the row receives. The table build applies the rules to the
// values split from the source lines, the rebuild to the cell texts of the Accounts grid.
namespace usertable {

// How a heading turns a value into the stored value.
enum class RuleKind {
    Trimmed,        // white space removed at both ends in the build; the cell text as it is in the rebuild
    AsRead,         // the value unchanged in both
    PasswordType,   // "crypt" and "encrypted" (any letter case) stay as read, anything else becomes "ClearText"
    Groups,         // split at "," and appended to the row record's group list; ASIPGroupI gets its first entry
    FolderGroup,    // the whole value is one group, as Groups does for a value without ","
    PrimaryGroupID, // the number at the start of the value, as a 32-bit integer
    UserID,         // the same, with every "-" removed first in the build
    ServerURL, // "afp<colon>//" turned back into "afp://", then trimmed, in the build; the cell text in the rebuild
};

struct HeadingRule
{
    QString heading;
    RuleKind kind;
    QStringList* strings = nullptr; // the attribute array (for Groups: UsersModule::ASIPGroupI)
    QList<int>* integers = nullptr; // the attribute array of the two numeric headings
};

// The 60 heading rules, in the order in which the build tests a heading.
const QList<HeadingRule>& headingRules();

// The rule a heading selects: the first whose heading equals it without regard to case; null when none does.
const HeadingRule* ruleFor(const QString& heading);

// The rule the rebuild uses for a grid column: that of ruleFor, and for the heading "Group" (the group column of a
// folder import) a rule that keeps each cell as the row's one group, so that a rebuild keeps the group folder's
// name whole, also where it holds a ",".
const HeadingRule* rebuildRuleFor(const QString& heading);

// Build: the values split from the source lines; DirectoryBuild: the same from a directory import file's records,
// whose values are kept exactly as the records hold them (nothing trimmed); Rebuild: the grid's cell texts.
enum class Pass { Build, DirectoryBuild, Rebuild };

// The value of one column for table row r (r from 1).
class ValueSource
{
public:
    virtual ~ValueSource() = default;
    virtual QString value(int row) const = 0;
};

// Runs a rule over the table rows first to last: stores each row's value into the rule's array, writes grid model
// cell (row, column) of Module1::ImportMatrix and yields once per row (under "Group(s)" also once per part of a
// non-empty value). The rows must exist in every array and have a record in Module1::Users. False when the table
// was sized again during one of the yields: the run stopped there, and the newer sizing owns the table.
bool applyRule(const HeadingRule& rule, int column, Pass pass, const ValueSource& values, int first, int last);

// Whether the build stores a field's value without the white space at its ends, so that the field can be read
// trimmed (and its text kept once, not once as read and again trimmed).
bool trimsInBuild(const HeadingRule& rule);

// The single-value parts of the rules, for the callers and the tests.
QString storedPasswordType(const QString& value);
// The framework's text-to-number conversion made a 32-bit integer: the number at the start of the text (after
// blanks and tabs), cut toward zero; 0 when the text does not begin with one; a number outside the 32-bit range
// wraps, as the framework's conversion does.
qint32 numberAtStart(const QString& text);
// Whether the number at the start of the text (0 for none) lies in the signed 32-bit range, which the table and
// the directory keep user IDs in.
bool numberInRange(const QString& text);

// User IDs refused since the last reportRefusedIds(): a source value whose number lies outside the 32-bit range
// leaves its row without a user ID (0) instead of wrapping to another account's ID. The build, the rebuild and the
// rebuild of a row report them in one alert at their end.
// Primary Group IDs are refused in the same way when they lie outside 0 to 2147483647, the directory's group IDs
// (0 stands for none): a negative ID or one past the limit leaves the row without a Primary Group ID.
enum class IdKind { User, PrimaryGroup };
void refuseId(int row, const QString& value, IdKind kind = IdKind::User);
// Whether the number at the start of the text (0 for none) is a group ID the directory keeps, or 0.
bool groupIdInRange(const QString& text);
// Queues the alert naming the refused IDs, if any, and forgets them.
void reportRefusedIds();
// Forgets the refused IDs without a report.
void clearRefusedIds();
// A stored ID as the grid model shows it: plain decimal digits, "0" for zero, a "-" before a negative number, so
// that a rebuild reads back the number that was stored.
QString idText(qint32 value);

} // namespace usertable
