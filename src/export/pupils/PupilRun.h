#pragma once

#include "export/pupils/FileWritePool.h"
#include "export/pupils/PupilFile.h"
#include "export/pupils/PupilProduct.h"
#include "export/pupils/PupilWriter.h"
#include "kit/RunFolder.h"

#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

// The pupil file writer's run over the rows (see RunPupilWriter): what one pass of a row does, and how the rows are
// taken in their order while their files are made on the pool.
namespace exportpupils {

// What a run knows of a class folder once it has looked for it.
struct ClassFolder
{
    QString problem;      // the row is refused: an item in the way, or a name the file system cannot take
    bool settled = false; // found, or made (in vain too: then its files cannot be made)
};

// How a step of the run lets it go on.
enum class Step {
    Go,
    Failed,  // a file could not be made: the alert is queued
    Stopped, // Stop, noticed at the start of a row
};

// One run's writer: the chosen folder held open by its descriptor, the class folders met so far (each is made, or
// refused, once per run), the one the last file went into held open too, and the product's settings as the run
// reads them. A single class folder is held at a time (and by the files still at work in it), so that a table of
// many classes never runs out of descriptors; the rows of a class usually come together.
//
// The files are made and named on a pool (FileWritePool) while the rows are formulated ahead of them; the pool names
// them in the rows' order and names no file after one that met a failure. The rows are then taken in their order
// (settle): each row starts there as it always did (its progress shown, counting the files named, and Stop looked
// at), and what became of each of its files is counted there (or the file named there, where the pool could not), or
// what the row found without one is applied, so that the files, the counts, the report and the end of the run are
// those of a run that made each file in turn; after a Stop, of one that made each file in turn and saw the Stop as
// many rows later as the pool was ahead.
class PupilRun
{
public:
    PupilRun(const ProductProfile& product, const kit::FolderItem& target);

    // Starts the row (its progress, and Stop) when no row before it is still to be taken; it starts when it is
    // taken otherwise.
    Step beginRow(int row) { return m_pending.empty() ? startRow(row) : Step::Go; }
    // One file pass.
    Step pass(int row, const QString& pupilName);
    // Takes the rows handed over, in order: all of them (waiting for the pool, yielding) when all is true, else those
    // whose files are made.
    Step settle(bool all);
    // After a Stop, the row whose files the pool had begun to name while it was still being handed over: its other
    // files are passed all the same, made here and counted, so that the row is written whole.
    bool finishing(int row) const { return m_finishing != 0 && m_finishing == row; }

    PupilRunResult result;

private:
    // A row's outcome not taken yet: its file, made on the pool, or what the row found without one.
    struct Pending
    {
        int row = 0;
        bool file = false;
        std::shared_ptr<kit::RunFolder> folder;
        QString key;
        QString fileName;
        QByteArray data;
        bool nameRefused = false;      // the failure injector refused the name
        std::function<bool()> outcome; // for a row without a file: applies it; false when the run must stop
    };
    // The start of a row, once: its progress, then Stop.
    Step startRow(int row);
    // Every row before this one taken, and this one started: where the run takes a step that cannot wait.
    Step inTurn(int row);
    // Applies what a row found now, in its turn, or once the rows before it are taken.
    Step later(int row, std::function<bool()> outcome);
    // What became of a file; false when the run must stop.
    bool fileOutcome(int error, const std::shared_ptr<kit::RunFolder>& folder, int row, const QString& key,
                     const QString& fileName);
    // What became of a file the pool named, or names it here (or makes it here where the pool could not).
    int nameFile(const Pending& file, const MadeFile& made);
    Step drop(Step why);
    std::shared_ptr<kit::RunFolder> held(const kit::RunFolder* folder) const
    {
        return folder == m_target.get() ? m_target : m_held;
    }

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
    std::shared_ptr<kit::RunFolder> m_target;
    const PasswordMode m_mode;
    std::unordered_map<QString, ClassFolder> m_classFolders;
    std::shared_ptr<kit::RunFolder> m_held; // the class folder m_heldName, when open
    int m_classError = 0;                   // why the last class folder asked for could not be made or entered
    QString m_heldName;
    QSet<QString> m_written; // class name, "/" and file name of every file this run wrote
    QSet<QString> m_cleared;
    std::deque<Pending> m_pending; // oldest first
    QSet<QString> m_pendingKeys;   // the keys of the files among them
    int m_startedRow = 0;          // the last row started
    int m_handing = 0;             // the row last passed
    int m_finishing = 0;           // the row finished after a Stop (finishing())
    // A file was found at its pupil's name: the passes look at the name first until this many in a row found none.
    static constexpr int kLookAfterExisting = 64;
    int m_lookFirst = 0;
    // Declared last, so that it ends (dropping what it has not named) before the folders it writes into close.
    std::optional<FileWritePool> m_pool;
};

} // namespace exportpupils
