/*
 * Works out the preview by walking the accounts in the same order as RunUsersExport and asking the
 * same helpers for IDs, passwords and groups. The imported groups are collected before the walk,
 * because each row's group text is picked out of that collection. The ID counter lives for one
 * call, so a second preview starts the numbers afresh.
 */
#include "export/server/ExportPreview.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/common/DirectoryValue.h"
#include "export/server/ExportGroups.h"
#include "export/server/ExportUserRecord.h"
#include "kit/CoopThread.h"

namespace exportusers::preview {

namespace {

// The setting's text with its tags filled, or the row's value as the file receives it: never read for tags.
QString batchOrRow(const QString& batch, const QStringList& rowValues, int row, int k)
{
    if (!batch.isEmpty())
        return exportcommon::templateText(batch, row, k);
    return exportcommon::tableText(UsersModule::cell(rowValues, row));
}

} // namespace

const QStringList& headings()
{
    static const QStringList h{
        QStringLiteral("User ID"),         QStringLiteral("Short Name"), QStringLiteral("Real Name"),
        QStringLiteral("Password Format"), QStringLiteral("Password"),   QStringLiteral("Comment"),
        QStringLiteral("Keywords"),        QStringLiteral("Groups"),
    };
    return h;
}

const QString& columnWidths()
{
    static const QString w = QStringLiteral("100,150,150,150,150,150,150,150,150");
    return w;
}

std::vector<QStringList> previewRows()
{
    using namespace UsersModule;
    exportusers::UidCounter counter = exportusers::UidCounter::start();
    const exportusers::groups::CollectedGroups groups = exportusers::groups::collectImportedGroups();
    const QString explicitText = MOSXGroups.join(u',');
    const int repeats = Module1::urpt;
    std::vector<QStringList> rows;
    rows.reserve(size_t(qMax(0, Module1::numofusers)) * size_t(qMax(1, repeats)));
    for (int row = 1; row <= Module1::numofusers; ++row) {
        const QString groupsText = exportusers::groups::previewGroupsText(row, groups, explicitText);
        // Without repeats the loop runs once with k = 0, the unnumbered account; with 3 repeats it
        // runs for k = 1, 2 and 3.
        for (int k = repeats != 0 ? 1 : 0; k <= repeats; ++k) {
            // Must be called once per account, since with a start ID set each call moves the
            // counter: from 501 with 2 repeats, row 1 gets 501 and 502, row 2 gets 503 and 504.
            const qint64 id = exportusers::nextUserId(row, counter);
            const exportusers::AccountPassword pw = exportusers::accountPassword(row, k);
            // A generated password may still hold tags, so it is filled for this account first; an
            // imported one is data and is not.
            rows.push_back(QStringList{
                id != 0 ? QString::number(id) : QStringLiteral("implied"),
                exportcommon::tableText(Module1::DisplayRepeat(cell(ASIPShort, row), k)),
                exportcommon::tableText(Module1::DisplayRepeat(cell(username, row), k)),
                pw.generated ? QStringLiteral("ClearText") : cell(passwordtype, row),
                exportcommon::tableText(pw.generated ? exportcommon::filled(pw.text, row, k) : pw.text),
                batchOrRow(Module1::CommentBatch, ASIPComment, row, k),
                batchOrRow(Module1::DORURKeywords, iKeyword, row, k),
                groupsText,
            });
            kit::YieldToNextThread();
        }
        if (repeats != 0)
            kit::YieldToNextThread();
    }
    return rows;
}

} // namespace exportusers::preview
