#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace distributortool {

// The file of one run's script, which root executes: "Kavrelund Distribution Script" in a folder of the run's own
// that only the user may enter (made fresh, 0700, in the program's temporary folder). The file is created there
// new, never through a link, readable and writable by its owner only while it is filled, and executable by its
// owner only once it is complete. Two runs at once never share a file. The file and its folder go when the object
// goes, at every ending of the run.
class DistScriptFile
{
public:
    enum class Result {
        Written,
        NoFolder,     // the temporary folder cannot be had
        NotCreated,   // the file cannot be created or filled
        NotExecutable // the file cannot be made executable; error() holds the reason
    };

    DistScriptFile() = default;
    DistScriptFile(const DistScriptFile&) = delete;
    DistScriptFile& operator=(const DistScriptFile&) = delete;
    ~DistScriptFile();

    Result write(const QByteArray& script);
    // Where the file is (or would have been).
    QString path() const { return m_path; }
    // The errno value of the last failure.
    int error() const { return m_error; }
    // The file is still the one written: a regular file of this user's, not a link, mode 0700.
    bool intact() const;
    // Removes the file and its folder.
    void remove();

private:
    QString m_folder;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_error = 0;
};

} // namespace distributortool
