#include "export/pupils/PupilWriter.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/pupils/PupilFile.h"
#include "export/pupils/SafeNames.h"
#include "export/pupils/WorkerSlot.h"

#include <QHash>
#include <QSet>

#include <cerrno>

namespace exportpupils {

namespace {

constexpr int writerStopIcon = 0;

// One run's writer: the target, the product's settings as the run reads them, and the class folders met so far
// (each is made, or refused, once per run).
class PupilRun
{
public:
    PupilRun(const ProductProfile& product, const kit::FolderItem& target) : m_product(product), m_target(target) {}

    // One file pass; false when the run must stop (a file could not be made).
    bool pass(int row, const QString& pupilName);

    PupilRunResult result;

private:
    // The folder that receives the row's file, or the reason it cannot be used.
    const InnerFolder& classFolder(const QString& className);

    const ProductProfile& m_product;
    const kit::FolderItem m_target;
    QHash<QString, InnerFolder> m_classFolders;
    QSet<QString> m_written;
};

const InnerFolder& PupilRun::classFolder(const QString& className)
{
    auto it = m_classFolders.find(className);
    if (it == m_classFolders.end())
        it = m_classFolders.insert(className, makeInnerFolder(m_target, className, LeadingDash::Allowed));
    return *it;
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

    // A file that exists is left as it is, without a word: running the export again to add new pupils is normal.
    // Only a file this run wrote itself for an earlier pupil of the same name is reported.
    const auto keep = [&](const kit::FolderItem& file) {
        if (m_written.contains(file.path()))
            result.issues.nameRepeated(fileName);
        else
            ++result.kept;
        return true;
    };
    // Looked up without making anything, and never through an item in the class folder's place that is not a
    // folder of its own (that row is refused below).
    const kit::FolderItem classItem = className.isEmpty() ? m_target : m_target.child(className);
    if ((className.isEmpty() || classItem.isFolder()) && classItem.child(fileName).exists())
        return keep(classItem.child(fileName));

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
    kit::FolderItem file = folder.child(fileName);
    if (file.exists())
        return keep(file);
    if (!file.createFile(pupilFileBytes(m_product.product, line))) {
        if (file.lastError() == EEXIST)
            return keep(file);
        Module1::Alert(QStringLiteral("Unable to create the file."),
                       QStringLiteral("Perhaps the permissions don't allow this file to be written in ") +
                           folder.posixPath(),
                       writerStopIcon, false);
        return false;
    }
    // The codes are kept where the file system can; the products find their files by name too.
    file.setMacTypeAndCreator(m_product.typeCode, m_product.creatorCode);
    m_written.insert(file.path());
    ++result.written;
    return true;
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
    const int repeats = urpt;
    for (int row = 1; row <= numofusers; ++row) {
        pbscaler(row);
        if (cncld) {
            run.result.end = PupilRunEnd::Cancelled;
            break;
        }
        const QString name = UsersModule::cell(UsersModule::username, row);
        for (int j = repeats != 0 ? 1 : 0; j <= repeats; ++j) {
            if (!run.pass(row, j == 0 ? name : DisplayRepeat(name, j))) {
                progress.clse = true;
                run.result.end = PupilRunEnd::FileFailed;
                return run.result;
            }
            kit::YieldToNextThread();
        }
        if (repeats != 0)
            kit::YieldToNextThread();
    }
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
