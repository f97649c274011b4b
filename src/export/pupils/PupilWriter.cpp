#include "export/pupils/PupilWriter.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/pupils/PupilFile.h"
#include "export/pupils/SafeNames.h"
#include "export/pupils/WorkerSlot.h"
#include "kit/AsideFile.h"
#include "kit/LinkedFile.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cerrno>

#include <sys/stat.h>

namespace exportpupils {

namespace {

constexpr int writerStopIcon = 0;

// Why the entry at a pupil's file name is not a pupil file that a run may leave as it is; empty when it is one (a
// file with something in it, or a link to such a file, which an administrator may have set up).
QString notAPupilFile(const kit::FolderItem& item)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(item.path());
    if (::lstat(path.constData(), &st) != 0)
        return {};
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(path.constData(), &st) != 0) {
        // A target this process may not look at may well be a pupil file.
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? QStringLiteral("a link that leads nowhere")
                                                                     : QString();
    }
    if (S_ISDIR(st.st_mode))
        return link ? QStringLiteral("a link to a folder") : QStringLiteral("a folder");
    if (!S_ISREG(st.st_mode))
        return link ? QStringLiteral("a link to something that is not a file") : QStringLiteral("not a file");
    if (st.st_size == 0)
        return link ? QStringLiteral("a link to an empty file") : QStringLiteral("an empty file");
    return {};
}

// One run's writer: the target, the product's settings as the run reads them, and the class folders met so far
// (each is made, or refused, once per run).
class PupilRun
{
public:
    PupilRun(const ProductProfile& product, const kit::FolderItem& target) : m_product(product), m_target(target) {}

    // One file pass; false when the run must stop (a file could not be made; the alert is queued).
    bool pass(int row, const QString& pupilName);

    PupilRunResult result;

private:
    // The folder that receives the row's file, or the reason it cannot be used.
    const InnerFolder& classFolder(const QString& className);
    // What to do with an entry that exists at the file's name: a pupil file stays as it is, anything else is named.
    bool keep(const kit::FolderItem& file, const QString& fileName);
    // Removes, once per run and folder, the hidden files that ended runs left in a folder this one writes into
    // (or would, had its pupils no files yet).
    void clearLeftovers(const kit::FolderItem& folder);

    const ProductProfile& m_product;
    const kit::FolderItem m_target;
    QHash<QString, InnerFolder> m_classFolders;
    QSet<QString> m_written;
    QSet<QString> m_cleared;
};

const InnerFolder& PupilRun::classFolder(const QString& className)
{
    auto it = m_classFolders.find(className);
    if (it == m_classFolders.end()) {
        InnerFolder inner = makeInnerFolder(m_target, className, LeadingDash::Allowed);
        if (inner.failed && inner.item.lastError() == ENAMETOOLONG)
            inner.problem = QStringLiteral("it is too long for the file system");
        it = m_classFolders.insert(className, inner);
    }
    return *it;
}

bool PupilRun::keep(const kit::FolderItem& file, const QString& fileName)
{
    // A file that exists is left as it is, without a word: running the export again to add new pupils is normal.
    // Only a file this run wrote itself for an earlier pupil of the same name is reported, and whatever stands at
    // the name without being a pupil file, since that pupil has no file.
    if (m_written.contains(file.path())) {
        result.issues.nameRepeated(fileName);
        return true;
    }
    const QString problem = notAPupilFile(file);
    if (!problem.isEmpty())
        result.issues.inTheWay(file.posixPath(), problem);
    else
        ++result.kept;
    return true;
}

void PupilRun::clearLeftovers(const kit::FolderItem& folder)
{
    if (m_cleared.contains(folder.path()))
        return;
    m_cleared.insert(folder.path());
    kit::removeEndedLinkedFileParts(folder);
}

bool PupilRun::pass(int row, const QString& pupilName)
{
    // Every reason to refuse the row is found before the class folder is made, so that a refused row leaves no
    // empty class folder behind.
    const QString className = *m_product.useASIP ? UsersModule::cell(UsersModule::ASIPGroupI, row) : *m_product.group;
    if (!className.isEmpty()) {
        const QString problem = nameProblem(className, LeadingDash::Allowed);
        if (!problem.isEmpty()) {
            result.issues.refuseRow(row, className, problem);
            return true;
        }
    }
    const QString fileName = pupilFileName(m_product, pupilName);
    const QString problem = nameProblem(fileName, LeadingDash::Allowed);
    if (!problem.isEmpty()) {
        result.issues.refuseRow(row, fileName, problem);
        return true;
    }

    // Looked up without making anything, and never through an item in the class folder's place that is not a
    // folder of its own (that row is refused below).
    const kit::FolderItem classItem = className.isEmpty() ? m_target : m_target.child(className);
    const bool folderThere = className.isEmpty() || classItem.isFolder();
    if (folderThere)
        clearLeftovers(classItem);
    if (folderThere && classItem.child(fileName).exists())
        return keep(classItem.child(fileName), fileName);

    const PasswordMode mode = passwordMode(m_product);
    const QString line =
        passwordLineText(mode, mode == PasswordMode::PupilChooses ? QString() : Module1::makepassword(pupilName, row));
    // A line break in the password would move every later line of the file.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
        result.issues.refuseRow(row, fileName, QStringLiteral("its password holds a line break"));
        return true;
    }

    kit::FolderItem folder = m_target;
    if (!className.isEmpty()) {
        const InnerFolder& inner = classFolder(className);
        if (!inner.problem.isEmpty()) {
            result.issues.refuseRow(row, className, inner.problem);
            return true;
        }
        folder = inner.item;
    }
    clearLeftovers(folder);
    kit::FolderItem file = folder.child(fileName);
    if (file.exists())
        return keep(file, fileName);
    // The file is written whole, with its codes, under a hidden name and only then linked to the pupil's name, so
    // that a run killed at any moment never leaves an empty or cut-off pupil file that a later run would keep. The
    // codes are kept where the file system can; the products find their files by name too.
    const auto codes = [this](kit::FolderItem& written) {
        written.setMacTypeAndCreator(m_product.typeCode, m_product.creatorCode);
        return true;
    };
    if (!file.createFileLinked(pupilFileBytes(m_product.product, line), codes)) {
        if (file.lastError() == EEXIST)
            return keep(file, fileName);
        if (file.lastError() == ENAMETOOLONG) {
            result.issues.refuseRow(row, fileName, QStringLiteral("it is too long for the file system"));
            return true;
        }
        // The system's reason goes with it: a full disk is no matter of permissions.
        QString explanation = kit::withReason(
            QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder.posixPath(),
            file.lastErrorMessage());
        if (result.issues.any())
            explanation += QStringLiteral("\n\n") + result.issues.explanation();
        Module1::Alert(QStringLiteral("Unable to create the file."), explanation, writerStopIcon, false);
        return false;
    }
    m_written.insert(file.path());
    ++result.written;
    return true;
}

// The rows of the run; the result's end says how they ended.
void writeRows(PupilRun& run)
{
    using namespace Module1;
    const int repeats = urpt;
    for (int row = 1; row <= numofusers; ++row) {
        pbscaler(row);
        if (cncld) {
            run.result.end = PupilRunEnd::Cancelled;
            return;
        }
        const QString name = UsersModule::cell(UsersModule::username, row);
        QString firstRepeat;
        for (int j = repeats != 0 ? 1 : 0; j <= repeats; ++j) {
            const QString pupil = j == 0 ? name : DisplayRepeat(name, j);
            // A user name without a repeat tag names all its repeats alike: the first writes the file, and the
            // others of the same person are no repeated pupil to report.
            if (j <= 1)
                firstRepeat = pupil;
            if ((j <= 1 || pupil != firstRepeat) && !run.pass(row, pupil)) {
                run.result.end = PupilRunEnd::FileFailed;
                return;
            }
            kit::YieldToNextThread();
        }
        if (repeats != 0)
            kit::YieldToNextThread();
    }
}

} // namespace

PupilRunResult RunPupilWriter(Product product)
{
    using namespace Module1;
    const ProductProfile& p = profile(product);
    const kit::FolderItem target = fim;
    if (!target.isValid()) {
        progress.clse = true;
        return {};
    }
    progress.max = int(double(numofusers) / 10.0);
    progress.message = progressText(p, numofusers);

    PupilRun run(p, target);
    run.result.end = PupilRunEnd::Finished;
    try {
        writeRows(run);
    } catch (const std::exception& e) {
        // The rows refused until then are named with the stop, as on every other end of the run.
        exportcommon::reportStopped(QStringLiteral("The pupil export stopped."), e);
        if (run.result.issues.any())
            alert.explanation += QStringLiteral("\n\n") + run.result.issues.explanation();
        run.result.end = PupilRunEnd::Failed;
        return run.result;
    }
    if (run.result.end == PupilRunEnd::Cancelled)
        alertStopped(QStringLiteral("The pupil export was stopped."), run.result.written, QStringLiteral("pupil file"),
                     QStringLiteral("pupil files"), QStringLiteral("written"), target.posixPath(), run.result.issues);
    else if (run.result.end != PupilRunEnd::FileFailed)
        alertIssues(run.result.issues, QStringLiteral("Some pupil files were not written."));
    progress.clse = true;
    return run.result;
}

PupilWriterThread* StartPupilWriter(Product product)
{
    if (product == Product::Tapwright)
        return workerSlot<PupilWriterThread>().start(std::make_unique<ThreadTW>());
    return workerSlot<PupilWriterThread>().start(std::make_unique<ThreadLD>());
}

PupilWriterThread* lastPupilWriter()
{
    return workerSlot<PupilWriterThread>().last();
}

PupilWriterThread::PupilWriterThread(Product product, QObject* parent)
    : ExportWorker([product] { return RunPupilWriter(product); },
                   PupilRunResult{.end = PupilRunEnd::Failed, .written = 0, .kept = 0, .issues = {}},
                   QStringLiteral("The pupil export stopped."), parent),
      m_product(product)
{
}

} // namespace exportpupils
