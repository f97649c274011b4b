#pragma once

#include "prefs/PlistDict.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One XML property-list document on disk: the lines before the entries of its top-level dictionary (written back
// unchanged), the entries themselves (held by the root node), and the file that a save writes. A binary property
// list is read in process into the root, and kept beside itself as its XML text while the document is open (its
// name followed by " temp"), which a save replaces with the binary list it writes over the file.
//
// The document reports the last failure in error and errorMessage; its nodes set and clear them too. A save goes
// to a file written aside that replaces the old one only when complete, so a failed save leaves the old file.
class plist
{
public:
    explicit plist(const QString& file);
    plist(const QString& file, const QString& fallbackFile);
    ~plist();
    plist(const plist&) = delete;
    plist& operator=(const plist&) = delete;

    std::unique_ptr<plistDict> root;
    bool error = false;
    QString errorMessage;
    // Whether the last Save failed; unlike error, which the nodes also set, it speaks of the save alone.
    bool saveFailed = false;
    // Why the last Save failed, as the system gave it ("… could not be created: Permission denied."), for the
    // alert that tells the user.
    QString saveReason;
    // The name the last Save kept the unreadable file under before writing the new one; "" when it kept none.
    QString setAside;
    // The file to load was a link that another account made (kit/OwnFile.h): the words that say so. Nothing was
    // read through it, and Save fails with these words and leaves it as it is.
    QString refusedLink;
    // The file that Save writes: the loaded file, or the text copy of a binary one.
    QString savePath;
    bool isBinary = false;
    // For a binary document, the binary file itself, which Save replaces.
    QString org;
    // When set, every failure a node records is also passed to debugReporter.
    bool debug = false;
    std::function<void(const QString&)> debugReporter;
    plistDict* foundDict = nullptr;
    QString foundKey;
    QString foundValue;
    QString foundType;

    // The four header lines of a new document.
    static QStringList defaultHeaders();
    const QStringList& headerLines() const { return headers; }

    void Load(const QString& file, const QString& fallbackFile);
    void Save();
    void Save(bool cleanup);
    // For a binary document, deletes the text copy; otherwise does nothing.
    void Cleanup();
    bool Find(const QString& text);
    bool FindNext(const QString& text);
    void ClearSearch(plistDict* node);
    // Places the document's text on the clipboard.
    void Dump();

protected:
    QStringList headers;

private:
    bool ReadStructure(plistDict* node, const QString& text);
    void loadBinary(const QString& file, const QByteArray& bytes);
    // Writes the document's text (its header lines, the root's entries, the closing lines) as the whole new content
    // of path. False, with the system's reason, when it cannot be written.
    bool writeText(const QString& path, QString* reason);
    bool setUnreadableFileAside();
    void takeBackSetAside();
    void bindTree(plistDict* node);

    QString lastSearch;
    // The load found no "<dict>" line (the file is not a property list) or could not open the file at all: a save
    // must not write over it.
    bool m_unreadable = false;
    // The file the load read (the binary file itself for a binary document).
    QString m_loadedFile;
};
