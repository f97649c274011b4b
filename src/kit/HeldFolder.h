#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A folder of the program's own (Preferences, and the folders of saved items in it) held open by its descriptor, so
// that everything done in it afterwards is done in that very folder, never through a path looked up again.
//
// A link where such a folder is expected is the administrator's when root made it, or the account running, or the
// owner of the folder that holds the link (the rule by which the kernel follows links in shared folders): then the
// folder it names is used. A link anyone else made is refused, and refusal() says whose it is. So another account
// that may write "Preferences" cannot turn "Permissions" into a way into a folder of root's.
namespace kit {

// Whether a link owned by linkOwner, in a folder owned by holderOwner, is the administrator's.
bool isAdministratorsLink(uid_t linkOwner, uid_t holderOwner);

// The explanation of a refused link at path: whose it is and which links are used there.
QString refusedLinkExplanation(const QString& path, uid_t owner);

class HeldFolder
{
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The folder at path: the folder that holds it is opened by its path, the last name by the rule above, made as
    // a folder first when create is set and nothing is there.
    static HeldFolder atPath(const QString& path, bool create);
    // The folder called name (one name, no "/") inside this one, by the rule above, made first when create is set
    // and nothing is there. Not open when this one is not.
    HeldFolder in(const QString& name, bool create) const;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The folder's path as the program names it (for messages and as the key of its saved items), even when it could
    // not be opened.
    QString path() const { return m_path; }
    // The system's error when it could not be opened (EPERM for a refused link).
    int error() const { return m_error; }
    // A link was refused: its owner, and refusalExplanation() the words for an alert.
    bool refused() const { return m_refused; }
    uid_t refusedOwner() const { return m_refusedOwner; }
    QString refusalExplanation() const;
    // Why it is not open, in the words of an alert: the refusal, or the system's reason.
    QString reason() const;

private:
    static HeldFolder openIn(int holderFd, const QString& path, const QByteArray& name, bool create);

    int m_fd = -1;
    QString m_path;
    int m_error = 0;
    bool m_refused = false;
    uid_t m_refusedOwner = 0;
    QString m_refusedPath; // the link refused: this folder's own path, or one of the folders above it
};

} // namespace kit
