#include "export/pupils/PupilWriter.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/pupils/PupilFile.h"
#include "export/pupils/SafeNames.h"
#include "export/pupils/WorkerSlot.h"
#include "kit/AsideFile.h"
#include "kit/RunFolder.h"
#include "kit/LinkedFile.h"

#include <QSet>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include <sys/stat.h>

namespace exportpupils {

namespace {

constexpr int writerStopIcon = 0;

// Why the entry at name in folder is not a pupil file that a run may leave as it is; empty when it is one (a file
// with something in it, or a link to such a file, which an administrator may have set up).
QString notAPupilFile(const kit::RunFolder& folder, const QString& name)
{
    struct stat st;
    if (!folder.entry(name, &st))
        return {};
    const bool link = S_ISLNK(st.st_mode);
    if (link && !folder.entry(name, &st, kit::RunFolder::FollowLink)) {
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

// What a run knows of a class folder once it has looked for it.
struct ClassFolder
{
    QString problem;      // the row is refused: an item in the way, or a name the file system cannot take
    bool settled = false; // found, or made (in vain too: then its files cannot be made)
};

// One run's writer: the chosen folder held open by its descriptor, the class folders met so far (each is made, or
// refused, once per run), the one the last file went into held open too, and the product's settings as the run
// reads them. A single class folder is held at a time, so that a table of many classes never runs out of
// descriptors; the rows of a class usually come together.
class PupilRun
{
public:
    PupilRun(const ProductProfile& product, const kit::FolderItem& target)
        : m_product(product), m_target(kit::RunFolder::open(target)), m_mode(passwordMode(product))
    {
    }

    // One file pass; false when the run must stop (a file could not be made; the alert is queued).
    bool pass(int row, const QString& pupilName);

    PupilRunResult result;

private:
    // The class folder of that name held open, looked up without making it (make false) or made when it is missing
    // (make true); none when it is not there (yet), and *problem set when the row must be refused.
    kit::RunFolder* classFolder(const QString& className, bool make, QString* problem);
    // What to do with an entry that exists at the file's name: a pupil file stays as it is, anything else is named.
    bool keep(const kit::RunFolder& folder, const QString& key, const QString& fileName);
    // Removes, once per run and folder, the hidden files that ended runs left in a folder this one writes into
    // (or would, had its pupils no files yet).
    void clearLeftovers(const kit::RunFolder& folder, const QString& className);
    // Queues the alert of a file that could not be made in folder; false, for the pass to return.
    // Stops the run on a file that cannot be made in folder, with the system's reason (an errno value; none for 0).
    bool cannotCreate(const kit::FolderItem& folder, int error);

    const ProductProfile& m_product;
    kit::RunFolder m_target;
    const PasswordMode m_mode;
    std::unordered_map<QString, ClassFolder> m_classFolders;
    kit::RunFolder m_held; // the class folder m_heldName, when open
    int m_classError = 0;  // why the last class folder asked for could not be made or entered
    QString m_heldName;
    QSet<QString> m_written; // class name, "/" and file name of every file this run wrote
    QSet<QString> m_cleared;
};

kit::RunFolder* PupilRun::classFolder(const QString& className, bool make, QString* problem)
{
    if (m_held.isOpen() && m_heldName == className)
        return &m_held;
    ClassFolder& folder = m_classFolders[className];
    if (!folder.problem.isEmpty()) {
        *problem = folder.problem;
        return nullptr;
    }
    m_classError = m_target.error();
    if (!m_target.isOpen())
        return nullptr;
    struct stat st;
    int made = 0;
    if (!folder.settled && !m_target.entry(className, &st)) {
        if (!make)
            return nullptr;
        // A folder made by someone else in the meantime is as good.
        made = m_target.makeFolder(className);
        if (made == ENAMETOOLONG) {
            folder.problem = *problem = QStringLiteral("it is too long for the file system");
            return nullptr;
        }
        if (made == EEXIST)
            made = 0;
    }
    folder.settled = true;
    // Entered without following a link: a link or a file of the class name could lead the files out of the chosen
    // folder.
    m_held = m_target.enter(className);
    m_heldName = className;
    if (m_held.isOpen())
        return &m_held;
    m_classError = made != 0 ? made : m_held.error();
    if (m_held.error() == ELOOP || m_held.error() == ENOTDIR)
        folder.problem = *problem = QStringLiteral("an item of that name is in the way that is not a folder");
    return nullptr;
}

bool PupilRun::keep(const kit::RunFolder& folder, const QString& key, const QString& fileName)
{
    // A file that exists is left as it is, without a word: running the export again to add new pupils is normal.
    // Only a file this run wrote itself for an earlier pupil of the same name is reported, and whatever stands at
    // the name without being a pupil file, since that pupil has no file.
    if (m_written.contains(key)) {
        result.issues.nameRepeated(fileName);
        return true;
    }
    const QString problem = notAPupilFile(folder, fileName);
    if (!problem.isEmpty())
        result.issues.inTheWay(folder.child(fileName).posixPath(), problem);
    else
        ++result.kept;
    return true;
}

void PupilRun::clearLeftovers(const kit::RunFolder& folder, const QString& className)
{
    if (m_cleared.contains(className))
        return;
    m_cleared.insert(className);
    kit::removeEndedLinkedFileParts(folder);
}

bool PupilRun::cannotCreate(const kit::FolderItem& folder, int error)
{
    // The system's reason goes with it: a full disk is no matter of permissions.
    QString explanation =
        kit::withReason(QStringLiteral("Perhaps the permissions don't allow this file to be written in ") +
                            folder.posixPath(),
                        error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString());
    if (result.issues.any())
        explanation += QStringLiteral("\n\n") + result.issues.explanation();
    Module1::Alert(QStringLiteral("Unable to create the file."), explanation, writerStopIcon, false);
    return false;
}

bool PupilRun::pass(int row, const QString& pupilName)
{
    // Every reason to refuse the row is found before the class folder is made, so that a refused row leaves no
    // empty class folder behind.
    const QString className = *m_product.useASIP ? UsersModule::cell(UsersModule::ASIPGroupI, row) : *m_product.group;
    if (!className.isEmpty()) {
        const QString problem = nameProblem(className);
        if (!problem.isEmpty()) {
            result.issues.refuseRow(row, className, problem);
            return true;
        }
    }
    const QString fileName = pupilFileName(m_product, pupilName);
    const QString problem = nameProblem(fileName);
    if (!problem.isEmpty()) {
        result.issues.refuseRow(row, fileName, problem);
        return true;
    }
    const QString key = className + QLatin1Char('/') + fileName;

    // Looked up without making anything, and never through an item in the class folder's place that is not a
    // folder of its own (that row is refused below).
    QString problemThere;
    kit::RunFolder* folder = className.isEmpty() ? &m_target : classFolder(className, false, &problemThere);
    struct stat st;
    if (folder && folder->isOpen()) {
        clearLeftovers(*folder, className);
        if (folder->entry(fileName, &st))
            return keep(*folder, key, fileName);
    }

    const QString line = passwordLineText(
        m_mode, m_mode == PasswordMode::PupilChooses ? QString() : Module1::makepassword(pupilName, row));
    // A line break in the password would move every later line of the file.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
        result.issues.refuseRow(row, fileName, QStringLiteral("its password holds a line break"));
        return true;
    }

    if (!className.isEmpty()) {
        QString classProblem;
        folder = classFolder(className, true, &classProblem);
        if (!classProblem.isEmpty()) {
            result.issues.refuseRow(row, className, classProblem);
            return true;
        }
        if (!folder)
            return cannotCreate(m_target.child(className), m_classError);
        clearLeftovers(*folder, className);
    } else if (!m_target.isOpen()) {
        return cannotCreate(m_target.item(), m_target.error());
    }
    // The file is written whole, with its codes, before it takes the pupil's name, so that a run killed at any
    // moment never leaves an empty or cut-off pupil file that a later run would keep. The codes are kept where the
    // file system can; the products find their files by name too.
    const int error = folder->createFile(fileName, pupilFileBytes(m_product.product, line), m_product.typeCode,
                                         m_product.creatorCode);
    if (error == EEXIST)
        return keep(*folder, key, fileName);
    if (error == ENAMETOOLONG) {
        result.issues.refuseRow(row, fileName, QStringLiteral("it is too long for the file system"));
        return true;
    }
    if (error != 0)
        return cannotCreate(folder->item(), error);
    m_written.insert(key);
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
