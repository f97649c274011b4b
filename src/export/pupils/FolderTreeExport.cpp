#include "export/pupils/FolderTreeExport.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/pupils/PupilSettings.h"
#include "export/pupils/SafeNames.h"
#include "export/pupils/WorkerSlot.h"

namespace exportpupils {

namespace {

// The names of an inner folder list (elements 1 on) that can be folder names. Empty names (a blank line in the
// set-up window) stand for no folder; other names that cannot be used are reported once.
QStringList usableNames(const QStringList& list, RunIssues& issues)
{
    QStringList names;
    for (qsizetype k = 1; k < list.size(); ++k) {
        const QString& name = list.at(k);
        if (name.isEmpty())
            continue;
        const QString problem = nameProblem(name);
        if (problem.isEmpty())
            names.append(name);
        else
            issues.refuseInnerName(name, problem);
    }
    return names;
}

class FolderRun
{
public:
    FolderRun(const kit::FolderItem& root) : m_root(root)
    {
        m_userInner = usableNames(Module1::CFInside, result.issues);
        m_groupInner = usableNames(Module1::CFGInside, result.issues);
    }

    void row(int row);

    FolderRunResult result;

private:
    // Makes a folder; false (and counted) when it cannot be used.
    bool make(const kit::FolderItem& parent, const QString& name, InnerFolder* out);
    void makeInner(const kit::FolderItem& parent, const QStringList& names);

    const kit::FolderItem m_root;
    QStringList m_userInner;
    QStringList m_groupInner;
};

bool FolderRun::make(const kit::FolderItem& parent, const QString& name, InnerFolder* out)
{
    *out = makeInnerFolder(parent, name);
    if (out->created)
        ++result.made;
    if (out->failed)
        result.issues.folderFailed(out->item.posixPath(), out->item.lastErrorMessage());
    else if (!out->problem.isEmpty())
        result.issues.folderFailed(parent.child(name).posixPath(), out->problem);
    return !out->failed && out->problem.isEmpty();
}

void FolderRun::makeInner(const kit::FolderItem& parent, const QStringList& names)
{
    InnerFolder inner;
    for (const QString& name : names) {
        make(parent, name, &inner);
        kit::YieldToNextThread();
    }
}

void FolderRun::row(int row)
{
    using namespace UsersModule;
    const QString group = Module1::egf ? cell(ASIPGroupI, row) : QString();
    const QString groupProblem = group.isEmpty() ? QString() : nameProblem(group);
    if (!groupProblem.isEmpty()) {
        result.issues.refuseRow(row, group, groupProblem);
        return;
    }
    const QString name = cell(Module1::CFUseShortName ? ASIPShort : username, row);
    const int repeats = Module1::urpt;
    for (int j = repeats != 0 ? 1 : 0; j <= repeats; ++j) {
        kit::FolderItem parent = m_root;
        if (!group.isEmpty()) {
            InnerFolder groupFolder = makeInnerFolder(m_root, group);
            if (!groupFolder.problem.isEmpty()) {
                // A link or a file of the group's name could lead the row's folders out of the root.
                result.issues.refuseRow(row, group, groupFolder.problem);
                return;
            }
            if (groupFolder.failed) {
                result.issues.folderFailed(groupFolder.item.posixPath(), groupFolder.item.lastErrorMessage());
                return;
            }
            if (groupFolder.created) {
                ++result.made;
                makeInner(groupFolder.item, m_groupInner);
            }
            parent = groupFolder.item;
        }
        const QString folderName = j == 0 ? name : Module1::DisplayRepeat(name, j);
        const QString problem = nameProblem(folderName);
        InnerFolder userFolder = problem.isEmpty() ? makeInnerFolder(parent, folderName) : InnerFolder{};
        if (!problem.isEmpty() || !userFolder.problem.isEmpty()) {
            result.issues.refuseRow(row, folderName, problem.isEmpty() ? userFolder.problem : problem);
        } else if (userFolder.failed) {
            result.issues.folderFailed(userFolder.item.posixPath(), userFolder.item.lastErrorMessage());
        } else {
            if (userFolder.created)
                ++result.made;
            makeInner(userFolder.item, m_userInner);
        }
        if (repeats != 0)
            kit::YieldToNextThread();
    }
}

} // namespace

QString folderCountText(const QString& verb)
{
    if (Module1::urpt == 0)
        return QStringLiteral("%1 %2 user folders").arg(verb).arg(Module1::numofusers);
    return QStringLiteral("%1 %2 X %3 user folders").arg(verb).arg(Module1::urpt).arg(Module1::numofusers);
}

QString notWriteableMessage(const QString& posixPath)
{
    return QStringLiteral("The folder \"%1\" does not appear to be writeable.").arg(posixPath);
}

FolderRunResult RunFolderTree()
{
    using namespace Module1;
    const kit::FolderItem root = fim;
    if (!root.isValid()) {
        progress.clse = true;
        return {};
    }
    progress.max = int(double(numofusers) / 10.0);
    progress.message = folderCountText(QStringLiteral("Creating"));

    FolderRun run(root);
    run.result.end = FolderRunEnd::Finished;
    for (int row = 1; row <= numofusers; ++row) {
        pbscaler(row);
        if (cncld) {
            run.result.end = FolderRunEnd::Cancelled;
            break;
        }
        run.row(row);
        kit::YieldToNextThread();
    }
    if (run.result.end == FolderRunEnd::Cancelled)
        alertStopped(QStringLiteral("The folders export was stopped."), run.result.made, QStringLiteral("folder"),
                     QStringLiteral("folders"), QStringLiteral("made"), root.posixPath(), run.result.issues);
    else
        alertIssues(run.result.issues, QStringLiteral("Some folders were not made."));
    if (run.result.end == FolderRunEnd::Finished)
        progress.doAReport = true;
    progress.clse = true;
    return run.result;
}

Threader* StartFolderTree()
{
    return workerSlot<Threader>().start(std::make_unique<Threader>());
}

Threader* lastFolderTreeWorker()
{
    return workerSlot<Threader>().last();
}

} // namespace exportpupils

Threader::Threader(QObject* parent)
    : ExportWorker(exportpupils::RunFolderTree,
                   exportpupils::FolderRunResult{.end = exportpupils::FolderRunEnd::Failed, .made = 0, .issues = {}},
                   QStringLiteral("The folders export stopped."), parent)
{
}
