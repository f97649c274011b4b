#include "export/pupils/PupilRun.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UsersModule.h"
#include "export/pupils/SafeNames.h"
#include "kit/AsideFile.h"
#include "kit/CoopThread.h"
#include "kit/FreeDescriptors.h"
#include "kit/LinkedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace exportpupils {

namespace {

constexpr int writerStopIcon = 0;

// The files of a run that may be handed to the pool and not yet named are at most this many for each of its threads.
constexpr int kFilesAheadPerThread = 64;
// A writer whose pool is full waits for this many files to take.
constexpr int kTakeTogether = 64;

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

} // namespace

PupilRun::PupilRun(const ProductProfile& product, const kit::FolderItem& target)
    : m_product(product), m_target(std::make_shared<kit::RunFolder>(kit::RunFolder::open(target))),
      m_mode(passwordMode(product))
{
    const int threads = fileThreads();
    if (threads <= 1)
        return;
    // Each file made and not yet named holds a descriptor: a quarter of those the process has free at most, so that
    // the run keeps the descriptors it needs besides.
    const long window = std::min(long(threads) * kFilesAheadPerThread, kit::freeDescriptors() / 4);
    if (window >= 2)
        m_pool.emplace(threads, int(window));
}

kit::RunFolder* PupilRun::classFolder(const QString& className, bool make, QString* problem)
{
    if (m_held && m_held->isOpen() && m_heldName == className)
        return m_held.get();
    ClassFolder& folder = m_classFolders[className];
    if (!folder.problem.isEmpty()) {
        *problem = folder.problem;
        return nullptr;
    }
    m_classError = m_target->error();
    if (!m_target->isOpen())
        return nullptr;
    struct stat st;
    int made = 0;
    if (!folder.settled && !m_target->entry(className, &st)) {
        if (!make)
            return nullptr;
        // A folder made by someone else in the meantime is as good.
        made = m_target->makeFolder(className);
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
    m_held = std::make_shared<kit::RunFolder>(m_target->enter(className));
    m_heldName = className;
    if (m_held->isOpen())
        return m_held.get();
    m_classError = made != 0 ? made : m_held->error();
    if (m_held->error() == ELOOP || m_held->error() == ENOTDIR)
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
    QString explanation = kit::withReason(
        QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder.posixPath(),
        error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString());
    if (result.issues.any())
        explanation += QStringLiteral("\n\n") + result.issues.explanation();
    Module1::Alert(QStringLiteral("Unable to create the file."), explanation, writerStopIcon, false);
    return false;
}

Step PupilRun::startRow(int row)
{
    if (row <= m_startedRow || finishing(row))
        return Step::Go;
    m_startedRow = row;
    Module1::pbscaler(row);
    return Module1::cncld ? Step::Stopped : Step::Go;
}

Step PupilRun::inTurn(int row)
{
    const Step taken = settle(true);
    return taken == Step::Go ? startRow(row) : taken;
}

Step PupilRun::later(int row, std::function<bool()> outcome)
{
    if (m_pending.empty()) {
        const Step started = startRow(row);
        if (started != Step::Go)
            return started;
        return outcome() ? Step::Go : Step::Failed;
    }
    Pending pending;
    pending.row = row;
    pending.outcome = std::move(outcome);
    m_pending.push_back(std::move(pending));
    return Step::Go;
}

bool PupilRun::fileOutcome(int error, const std::shared_ptr<kit::RunFolder>& folder, int row, const QString& key,
                           const QString& fileName)
{
    if (error == EEXIST) {
        m_lookFirst = kLookAfterExisting;
        return keep(*folder, key, fileName);
    }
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

int PupilRun::nameFile(const Pending& file, const MadeFile& made)
{
    if (made.named)
        return made.nameError;
    int error = made.error;
    if (made.fd >= 0) {
        error = file.nameRefused ? EACCES : file.folder->nameUnnamedFile(made.fd, file.fileName);
        ::close(made.fd);
    }
    // Where the file system makes or names no files without a name, the file is made here, under a hidden name; where
    // the pool found no descriptor free, it is made here too, now that the files before it are named.
    if (error == kit::RunFolder::kNoUnnamedFiles || error == EMFILE || error == ENFILE)
        error = file.folder->createFile(file.fileName, file.data, m_product.typeCode, m_product.creatorCode);
    return error;
}

Step PupilRun::drop(Step why)
{
    // The pool names no file from here on. After a Stop, the rows whose files it had named by then count as taken,
    // with whatever the rows between them found, as the rows of a run stopped just after them, and the files of the
    // row it was naming are named here, so that a row begun is finished; the rows after were never begun: their
    // files, made without a name, leave nothing. After a failure no later file was named.
    if (m_pool)
        m_pool->halt();
    bool taken = why == Step::Stopped;
    int begun = 0; // the row of the last file taken after a Stop
    while (!m_pending.empty()) {
        const Pending& next = m_pending.front();
        if (next.file) {
            MadeFile made;
            if (!m_pool->takeOldest(&made)) {
                m_pool->waitForNews(1);
                continue;
            }
            if (taken && !made.named && next.row == begun) {
                made.nameError = nameFile(next, made);
                made.named = made.nameError == 0 || made.nameError == EEXIST || made.nameError == ENAMETOOLONG;
                made.fd = -1;
                // The row being finished meets a failure: the run ends on it, as one that saw the Stop later.
                if (!made.named) {
                    fileOutcome(made.nameError, next.folder, next.row, next.key, next.fileName);
                    why = Step::Failed;
                }
            }
            if (made.fd >= 0)
                ::close(made.fd);
            taken = taken && made.named;
            if (taken || (made.named && made.nameError == 0))
                fileOutcome(made.nameError, next.folder, next.row, next.key, next.fileName);
            if (taken)
                begun = next.row;
        } else if (taken) {
            next.outcome();
        }
        m_pending.pop_front();
    }
    m_pendingKeys.clear();
    // A row the pool began to name before it was all handed over is finished by the passes still to come.
    if (taken && begun != 0 && begun == m_handing)
        m_finishing = begun;
    return why;
}

Step PupilRun::settle(bool all)
{
    while (!m_pending.empty()) {
        Pending& next = m_pending.front();
        const Step started = startRow(next.row);
        if (started != Step::Go)
            return drop(started);
        MadeFile made;
        if (next.file && !m_pool->takeOldest(&made)) {
            if (!all)
                return Step::Go;
            m_pool->waitForNews(1);
            kit::YieldToNextThread();
            continue;
        }
        const Pending done = std::move(next);
        m_pending.pop_front();
        bool goesOn;
        if (done.file) {
            m_pendingKeys.remove(done.key);
            goesOn = fileOutcome(nameFile(done, made), done.folder, done.row, done.key, done.fileName);
            kit::YieldToNextThread();
        } else {
            goesOn = done.outcome();
        }
        if (!goesOn)
            return drop(Step::Failed);
    }
    return Step::Go;
}

Step PupilRun::pass(int row, const QString& pupilName)
{
    m_handing = row;
    // Every reason to refuse the row is found before the class folder is made, so that a refused row leaves no
    // empty class folder behind.
    const QString className = *m_product.useASIP ? UsersModule::cell(UsersModule::ASIPGroupI, row) : *m_product.group;
    const auto refuse = [this, row](const QString& name, const QString& why) {
        return later(row, [this, row, name, why] {
            result.issues.refuseRow(row, name, why);
            return true;
        });
    };
    if (!className.isEmpty()) {
        const QString problem = nameProblem(className);
        if (!problem.isEmpty())
            return refuse(className, problem);
    }
    const QString fileName = pupilFileName(m_product, pupilName);
    const QString problem = nameProblem(fileName);
    if (!problem.isEmpty())
        return refuse(fileName, problem);
    const QString key = className + QLatin1Char('/') + fileName;
    // A file of the same name not named yet decides what this row finds at its name, as it would once named.
    if (m_pendingKeys.contains(key)) {
        const Step taken = inTurn(row);
        if (taken != Step::Go)
            return taken;
    }

    // Looked up without making anything, and never through an item in the class folder's place that is not a
    // folder of its own (that row is refused below).
    QString problemThere;
    kit::RunFolder* folder = className.isEmpty() ? m_target.get() : classFolder(className, false, &problemThere);
    // What stands at the name is looked at first where the file would not go to the pool, and for a while after a
    // file was found in place (a run again over the same pupils); otherwise the name is left to the link that gives
    // the file its name, which refuses an entry there all the same.
    struct stat st;
    bool looked = false;
    // The files of a row finished after a Stop are made here, the pool naming none any more.
    const bool pooled = m_pool && m_finishing == 0;
    const auto keepThere = [this, &folder, key, fileName] {
        const std::shared_ptr<kit::RunFolder> there = held(folder);
        return [this, there, key, fileName] { return keep(*there, key, fileName); };
    };
    if (folder && folder->isOpen()) {
        clearLeftovers(*folder, className);
        if (m_lookFirst > 0 || !pooled || !folder->triesUnnamedFiles()) {
            looked = true;
            if (folder->entry(fileName, &st)) {
                m_lookFirst = kLookAfterExisting;
                return later(row, keepThere());
            }
            m_lookFirst = std::max(m_lookFirst - 1, 0);
        }
    }
    // Where the run is about to refuse the row or stop, an entry in place keeps the row as it would have been kept.
    const auto inPlace = [&] { return !looked && folder && folder->isOpen() && folder->entry(fileName, &st); };

    const QString line = passwordLineText(
        m_mode, m_mode == PasswordMode::PupilChooses ? QString() : Module1::makepassword(pupilName, row));
    // A line break in the password would move every later line of the file.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
        if (inPlace())
            return later(row, keepThere());
        return refuse(fileName, QStringLiteral("its password holds a line break"));
    }

    if (!className.isEmpty()) {
        // A class folder is made in its row's turn, once the rows before have all been taken: a run that ends
        // before the row leaves no class folder of it behind.
        if (!folder) {
            const Step taken = inTurn(row);
            if (taken != Step::Go)
                return taken;
        }
        QString classProblem;
        folder = classFolder(className, true, &classProblem);
        if (!classProblem.isEmpty())
            return refuse(className, classProblem);
        if (!folder) {
            cannotCreate(m_target->child(className), m_classError);
            return Step::Failed;
        }
        clearLeftovers(*folder, className);
    } else if (!m_target->isOpen()) {
        const Step taken = inTurn(row);
        if (taken != Step::Go)
            return taken;
        cannotCreate(m_target->item(), m_target->error());
        return Step::Failed;
    }
    // The file is written whole, with its codes, before it takes the pupil's name, so that a run killed at any
    // moment never leaves an empty or cut-off pupil file that a later run would keep. The codes are kept where the
    // file system can; the products find their files by name too.
    const std::shared_ptr<kit::RunFolder> into = held(folder);
    const QByteArray bytes = pupilFileBytes(m_product.product, line);
    if (pooled && into->triesUnnamedFiles()) {
        // The failure injector is asked for the file and its codes here, in the rows' order, as createFile() asks
        // it; for the name when the file takes it.
        FileOrder order{into, bytes, m_product.typeCode, m_product.creatorCode, fileName};
        order.createRefused = into->injectorRefuses("create", fileName);
        order.nameRefused = !order.createRefused && into->injectorRefuses("link", fileName);
        if ((order.createRefused || order.nameRefused) && inPlace())
            return later(row, keepThere());
        order.codes = (!order.type.isEmpty() || !order.creator.isEmpty()) && !order.createRefused &&
                      !into->injectorRefuses("codes", fileName);
        while (m_pool->full()) {
            const Step taken = settle(false);
            if (taken != Step::Go)
                return taken;
            if (m_pool->full()) {
                // Taken a few at once, so that the pool need not wake the writer for every file.
                m_pool->waitForNews(5, kTakeTogether);
                kit::YieldToNextThread();
            }
        }
        Pending pending;
        pending.row = row;
        pending.file = true;
        pending.folder = into;
        pending.key = key;
        pending.fileName = fileName;
        pending.data = bytes;
        pending.nameRefused = order.nameRefused;
        m_pool->add(std::move(order));
        m_pending.push_back(std::move(pending));
        m_pendingKeys.insert(key);
        return Step::Go;
    }
    const Step taken = inTurn(row);
    if (taken != Step::Go)
        return taken;
    const int error = folder->createFile(fileName, bytes, m_product.typeCode, m_product.creatorCode);
    return fileOutcome(error, into, row, key, fileName) ? Step::Go : Step::Failed;
}

} // namespace exportpupils
