#include "export/pupils/FolderTreeExport.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/pupils/PupilSettings.h"
#include "export/pupils/SafeNames.h"
#include "export/pupils/WorkerSlot.h"
#include "kit/RunFolder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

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

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString& inTheWay()
{
    static const QString text = QStringLiteral("an item of that name is in the way that is not a folder");
    return text;
}

// One run: the root held open by its descriptor, and the group folder of the last row held too (a single one at a
// time, so that a table of many groups never runs out of descriptors; the rows of a group usually come together).
// Each folder is made in the folder held and entered without following a link, so that no folder of the run is
// made outside the root, whatever is renamed or linked in place of a folder while the run goes on.
class FolderRun
{
public:
    FolderRun(const kit::FolderItem& root) : m_root(kit::RunFolder::open(root))
    {
        m_userInner = usableNames(Module1::CFInside, result.issues);
        m_groupInner = usableNames(Module1::CFGInside, result.issues);
    }

    void row(int row);

    FolderRunResult result;

private:
    // The folder name inside parent, made when it is missing (*created then true) and entered; not open when it
    // cannot be used (counted as a failure, or *blocked set for an entry that is not a folder).
    kit::RunFolder folder(kit::RunFolder& parent, const QString& name, bool* created, bool* blocked);
    // The group folder of a row held open, made with its inner folders when it is missing; none when it cannot be
    // used (the row is then refused or its failure counted).
    kit::RunFolder* groupFolder(int row, const QString& group);
    // The inner folders of a folder, those it lacks made.
    void makeInner(kit::RunFolder& parent, const QStringList& names);

    kit::RunFolder m_root;
    kit::RunFolder m_group; // the folder of the group m_groupName, when open
    QString m_groupName;
    QStringList m_userInner;
    QStringList m_groupInner;
};

kit::RunFolder FolderRun::folder(kit::RunFolder& parent, const QString& name, bool* created, bool* blocked)
{
    *blocked = false;
    // A folder that is there already (from an earlier run, or made by someone else meanwhile) is used as it is.
    const int error = parent.makeFolder(name);
    *created = error == 0;
    if (error != 0 && error != EEXIST) {
        result.issues.folderFailed(parent.child(name).posixPath(), reason(error));
        return {};
    }
    kit::RunFolder inner = parent.enter(name);
    if (inner.isOpen()) {
        if (*created)
            ++result.made;
        return inner;
    }
    if (inner.error() == ELOOP || inner.error() == ENOTDIR)
        *blocked = true;
    else
        result.issues.folderFailed(inner.item().posixPath(), reason(inner.error()));
    return {};
}

kit::RunFolder* FolderRun::groupFolder(int row, const QString& group)
{
    if (m_group.isOpen() && m_groupName == group)
        return &m_group;
    bool created = false;
    bool blocked = false;
    m_group = folder(m_root, group, &created, &blocked);
    m_groupName = group;
    if (blocked) {
        // A link or a file of the group's name could lead the row's folders out of the root.
        result.issues.refuseRow(row, group, inTheWay());
        return nullptr;
    }
    if (!m_group.isOpen())
        return nullptr;
    if (created)
        makeInner(m_group, m_groupInner);
    return &m_group;
}

void FolderRun::makeInner(kit::RunFolder& parent, const QStringList& names)
{
    struct stat st;
    for (const QString& name : names) {
        const int error = parent.makeFolder(name);
        if (error == 0)
            ++result.made;
        else if (error != EEXIST)
            result.issues.folderFailed(parent.child(name).posixPath(), reason(error));
        else if (parent.entry(name, &st) && !S_ISDIR(st.st_mode))
            result.issues.folderFailed(parent.child(name).posixPath(), inTheWay());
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
    // Every name of the row is looked at before its group folder is made, so that a row refused for its names
    // leaves no group folder (with its inner folders) behind.
    QStringList folderNames;
    for (int j = repeats != 0 ? 1 : 0; j <= repeats; ++j) {
        const QString folderName = j == 0 ? name : Module1::DisplayRepeat(name, j);
        const QString problem = nameProblem(folderName);
        if (problem.isEmpty())
            folderNames.append(folderName);
        else
            result.issues.refuseRow(row, folderName, problem);
    }
    if (folderNames.isEmpty())
        return;
    kit::RunFolder* parent = &m_root;
    if (!group.isEmpty()) {
        parent = groupFolder(row, group);
        if (!parent)
            return;
    }
    for (const QString& folderName : folderNames) {
        bool created = false;
        bool blocked = false;
        kit::RunFolder user = folder(*parent, folderName, &created, &blocked);
        if (blocked)
            result.issues.refuseRow(row, folderName, inTheWay());
        else if (user.isOpen())
            makeInner(user, m_userInner);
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
