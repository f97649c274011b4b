#pragma once

#include <QString>
#include <QStringList>

namespace exportcommon {
class RecordText;
}

// The users export's record builder: the 47 values of one account, from the batch settings of the users set-up
// (a setting that is not empty wins over the row's value) and the row of the user table, as one line of the
// users file. Each value is finished on its own and then escaped, so whatever a value holds it stays inside its
// field. A setting of the set-up is the administrator's template: its per-row tags are filled (Module1::preplace,
// escaping off, so "<colon>" is a colon and "<linefeed>" a line feed), and so are those of a formulated password's
// formula. A value of the table, the roster's and the names made from the templates alike, is written as it stands,
// the import's "<colon>" taken back to the colon it stands for, and never read for tags.
namespace exportusers {

// The user-ID counter of one export run or preview. It starts at Module1::UIDStart − 1 (the fraction dropped) and
// moves by one for every account whose ID it gives, so the first such account gets Module1::UIDStart.
struct UidCounter
{
    qint64 value = 0;
    static UidCounter start();
};

// The user ID of one account, or 0 when the account has none (the directory assigns one): the row's imported ID
// while Module1::UIDStart is 0, otherwise the counter's next value.
qint64 nextUserId(int row, UidCounter& counter);

// True when the user IDs that an export of the current table would hand out fit the directory's range (1 to
// 2,147,483,647); otherwise false with the alert's explanation in *why.
bool userIdsInRange(QString* why);

// What every record of a run takes alike from the batch settings, worked out once for the run: whether the batch
// mail attribute forwards mail, the chat handles, and the case change of the first and last names.
struct RecordBatch
{
    bool mailForwards = false;
    QStringList chatHandles;
    enum class Case { AsIs, Lower, Upper, Title } nameCase = Case::AsIs;
    // The batch settings as they are now.
    static RecordBatch current();
};

// The whole record line for row and repeat number (0 in single mode): 47 values joined by ":", no line end.
QString buildUserRecord(int row, int repeatNo, UidCounter& counter);
// The same into a record text the caller keeps from record to record, so that its memory is reused, with the batch
// settings the caller worked out for its run.
void buildUserRecord(exportcommon::RecordText& record, int row, int repeatNo, UidCounter& counter,
                     const RecordBatch& batch);

// The password an account gets, and whether it was generated (the preview shows "ClearText" then). An imported
// password is kept unless Module1::oip is set; the file receives it only for the types "ClearText" and "crypt".
struct AccountPassword
{
    QString text;
    bool generated = false;
};
AccountPassword accountPassword(int row, int repeatNo);

// The chat handles of the batch settings as the IMHandle values, in the order AIM, Jabber, MSN, ICQ, Yahoo, each
// "service:handle"; empty when no handle is set.
QStringList chatHandleValues();
// The same as the file's text: the values escaped and joined by ",".
QString ConstructChat();

} // namespace exportusers
