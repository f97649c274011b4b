#include "prefs/Plist.h"

#include "kit/AsideFile.h"
#include "kit/CoopThread.h"
#include "kit/OwnFile.h"
#include "kit/TextStream.h"
#include "prefs/BinaryPlist.h"
#include "prefs/PlistText.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

using prefs::sameText;
using prefs::isContainerType;

namespace {

// The deepest level a container stands at below node (node itself at 0).
int deepestBelow(const plistDict& node, int depth)
{
    int deepest = depth;
    for (int position = 0; position < node.types.size(); ++position) {
        if (const plistDict* child = node.types.childAt(position))
            deepest = qMax(deepest, deepestBelow(*child, depth + 1));
    }
    return deepest;
}

} // namespace

plist::plist(const QString& file)
{
    Load(file, QString());
}

plist::plist(const QString& file, const QString& fallbackFile)
{
    Load(file, fallbackFile);
}

plist::~plist() = default;

QStringList plist::defaultHeaders()
{
    return {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
            QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"),
            QStringLiteral("<plist version=\"1.0\">"), QStringLiteral("<dict>")};
}

void plist::Load(const QString& file, const QString& fallbackFile)
{
    root = std::make_unique<plistDict>();
    savePath = file;
    m_unreadable = false;
    QString toRead = file;
    if (!QFileInfo::exists(file) && !fallbackFile.isEmpty())
        toRead = fallbackFile;
    m_loadedFile = toRead;
    // The file is the program's own: read through a link only when root, the account running or the program
    // folder's owner made it. Another account's link is not read, and a save leaves it as it is.
    QFile in(toRead);
    QString problem = kit::openOwnFile(in, &refusedLink);
    if (!refusedLink.isEmpty()) {
        error = true;
        errorMessage = refusedLink;
        headers += defaultHeaders();
        root->Load(nullptr, QStringLiteral("root"), false, nullptr, nullptr, false);
        return;
    }
    if (!QFileInfo::exists(toRead)) {
        error = true;
        errorMessage = QFileInfo(toRead).absoluteFilePath() + QStringLiteral(" does not exist");
        headers += defaultHeaders();
        root->Load(nullptr, QStringLiteral("root"), false, nullptr, this, false);
        return;
    }
    if (problem.isEmpty() && prefs::bplist::isBinary(in.peek(6))) {
        loadBinary(toRead, in.readAll());
        return;
    }
    kit::TextInputStream stream;
    if (!problem.isEmpty() || !stream.open(&in, kit::Encoding::UTF8)) {
        error = true;
        errorMessage = problem.isEmpty() ? in.errorString() : problem;
        headers += defaultHeaders();
        // A file that is there but cannot be read (no read permission) may hold every setting: like a file that
        // is no property list, it is kept aside at the save, never written over.
        m_unreadable = QFileInfo(toRead).isFile();
        root->Load(nullptr, QStringLiteral("root"), false, nullptr, m_unreadable ? nullptr : this, false);
        return;
    }
    QString line;
    bool found = false;
    while (!stream.atEnd()) {
        line = stream.readLine();
        headers.append(line);
        kit::YieldToNextThread();
        if (sameText(line, u"<dict>")) {
            found = true;
            break;
        }
    }
    if (!found) {
        error = true;
        errorMessage = QStringLiteral("Not a plist file");
        m_unreadable = true;
        // The root stays empty and belongs to no document: what its operations record goes nowhere.
        root->Load(nullptr, QStringLiteral("root"), false, nullptr, nullptr, false);
        return;
    }
    if (!root->Load(&stream, QStringLiteral("root"), false, nullptr, this, true)) {
        // Nested too deep to hold, or cut off: what was read is not all the file holds, and a save would write the
        // file without the rest. It is refused whole, as a file that is no property list, and kept at the save.
        error = true;
        errorMessage = QStringLiteral("The property list is damaged");
        m_unreadable = true;
        root = std::make_unique<plistDict>();
        root->Load(nullptr, QStringLiteral("root"), false, nullptr, nullptr, false);
    }
}

void plist::loadBinary(const QString& file, const QByteArray& bytes)
{
    // A binary list is kept beside itself as its XML text (its name followed by " temp"), which a save writes and
    // turns back to binary. Its tree is read once, from the binary file, and the text written from that tree: the
    // text reads back to the very same tree.
    isBinary = true;
    const QFileInfo info(file);
    const QString copy = info.absoluteDir().filePath(info.fileName() + QStringLiteral(" temp"));
    if (QFileInfo(copy).exists() || QFileInfo(copy).isSymLink())
        QFile::remove(copy);
    org = file;
    savePath = copy;
    // The reader holds the tree and its text to the bounds of the file's size.
    auto tree = prefs::bplist::read(bytes);
    // A top array has no root dictionary, and the text of such a list holds no "<dict>" line to begin the entries.
    if (tree && !tree->isArray) {
        headers = defaultHeaders();
        root = std::move(tree);
        bindTree(root.get());
        // A text copy that cannot be written (a full disk) leaves none: the settings are in the tree all the same,
        // and a save writes the binary list from the tree.
        QString reason;
        writeText(copy, &reason);
        return;
    }
    // A binary list that cannot be read whole (damaged, or sharing its objects past what its size allows, in its
    // tree or in its text) is refused as a file that is no property list: kept at the save, never written over. No
    // copy is left beside it.
    QFile::remove(copy);
    headers.clear();
    error = true;
    errorMessage = QStringLiteral("Not a plist file");
    m_unreadable = true;
    root = std::make_unique<plistDict>();
    root->Load(nullptr, QStringLiteral("root"), false, nullptr, nullptr, false);
}

bool plist::writeText(const QString& path, QString* reason)
{
    kit::TextOutputStream out;
    if (!out.open(path, kit::Encoding::UTF8, QStringLiteral("\n"), reason))
        return false;
    for (const QString& line : std::as_const(headers)) {
        out.writeLine(line);
        kit::YieldToNextThread();
    }
    root->Write([&out](const QString& line) { out.writeLine(line); }, 1);
    out.writeLine(QStringLiteral("</dict>"));
    out.writeLine(QStringLiteral("</plist>"));
    return out.commit(reason);
}

void plist::bindTree(plistDict* node)
{
    node->rootClass = this;
    for (int position = 0; position < node->types.size(); ++position) {
        if (plistDict* child = node->types.childAt(position))
            bindTree(child);
    }
}

bool plist::setUnreadableFileAside()
{
    // The file read was no property list: it is kept beside under another name, and the document is saved as a
    // new one in its place, so that neither the old text nor the new settings are lost.
    const QString target = isBinary ? org : savePath;
    if (m_loadedFile == target && QFileInfo::exists(target)) {
        // Each file kept so stays: a second one goes under the next free name, never over the first.
        const QString base = target + QStringLiteral(" unreadable");
        QString aside = base;
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = base + u' ' + QString::number(n);
        QFile file(target);
        if (!file.rename(aside)) {
            saveReason = file.errorString();
            return false;
        }
        setAside = aside;
    }
    if (isBinary) {
        QFile::remove(savePath);
        savePath = org;
        org.clear();
        isBinary = false;
    }
    headers = defaultHeaders();
    bindTree(root.get());
    m_unreadable = false;
    return true;
}

void plist::takeBackSetAside()
{
    // The file kept aside goes back under its name when the new one could not take it (a full disk), so that the
    // next start finds it where it was; the document stays one to keep aside at the next save.
    if (setAside.isEmpty() || QFileInfo::exists(savePath) || QFileInfo(savePath).isSymLink())
        return;
    if (QFile::rename(setAside, savePath)) {
        setAside.clear();
        m_unreadable = true;
    }
}

void plist::Save()
{
    Save(false);
}

void plist::Save(bool cleanup)
{
    saveFailed = false;
    saveReason.clear();
    setAside.clear();
    const auto failed = [this](const QString& reason) {
        error = true;
        errorMessage = QStringLiteral("Could not open file for saving");
        saveFailed = true;
        saveReason = reason;
    };
    if (!refusedLink.isEmpty()) {
        // Another account's link at the file: nothing was read through it, nothing is written over it.
        failed(refusedLink);
        return;
    }
    if (m_unreadable && !setUnreadableFileAside()) {
        failed(saveReason);
        return;
    }
    QString reason;
    if (isBinary) {
        // The copy takes the binary list of the tree, and then the binary file's place. The list is made from the
        // tree in memory, which its text would read back to. A list the reader would refuse is not written: the
        // old file stays as it was.
        const QByteArray binary = prefs::bplist::write(*root, &reason);
        if (binary.isEmpty() || !kit::writeFileAside(savePath, binary, &reason) ||
            !kit::writeFileAside(org, binary, &reason))
            failed(reason);
    } else if (const QString unwritable = prefs::bplist::unwritableText(*root, false); !unwritable.isEmpty()) {
        // A text the file would not give back as it is: the old file stays as it was.
        failed(unwritable);
        takeBackSetAside();
    } else if (const int deepest = deepestBelow(*root, 0); deepest > plistDict::MaxDepth) {
        // The reader stops at that depth and would refuse the file: the old file stays as it was.
        failed(QStringLiteral("The list is nested %1 levels deep, deeper than the %2 levels it could be read back "
                              "with.")
                   .arg(deepest)
                   .arg(plistDict::MaxDepth));
        takeBackSetAside();
    } else if (!writeText(savePath, &reason)) {
        failed(reason);
        takeBackSetAside();
    }
    if (cleanup)
        Cleanup();
}

void plist::Cleanup()
{
    if (isBinary)
        QFile::remove(savePath);
}

bool plist::Find(const QString& text)
{
    foundDict = nullptr;
    foundKey.clear();
    foundValue.clear();
    foundType.clear();
    ClearSearch(root.get());
    lastSearch = text;
    return ReadStructure(root.get(), text);
}

bool plist::FindNext(const QString& text)
{
    if (text != lastSearch)
        ClearSearch(root.get());
    return ReadStructure(root.get(), text);
}

void plist::ClearSearch(plistDict* node)
{
    node->MoveFirst();
    while (!node->eof) {
        const QString key = node->CurrentKey();
        if (node->eof)
            break;
        if (isContainerType(node->GetType(key))) {
            if (plistDict* childNode = node->childNamed(key))
                ClearSearch(childNode);
        } else {
            node->searched.insert(key, false);
        }
        kit::YieldToNextThread();
        node->MoveNext();
    }
}

bool plist::ReadStructure(plistDict* node, const QString& text)
{
    node->MoveFirst();
    while (!node->eof) {
        const QString key = node->CurrentKey();
        if (node->eof)
            break;
        const QString type = node->GetType(key);
        if (isContainerType(type)) {
            plistDict* childNode = node->childNamed(key);
            if (childNode && ReadStructure(childNode, text))
                return true;
        } else {
            const QString value = node->GetValue(key);
            if (value.contains(text, Qt::CaseInsensitive) && !node->searched.value(key, false)) {
                foundDict = node;
                foundKey = key;
                foundValue = value;
                foundType = type;
                node->searched.insert(key, true);
                return true;
            }
        }
        kit::YieldToNextThread();
        node->MoveNext();
    }
    return false;
}

void plist::Dump()
{
    prefs::TextClipboard& board = prefs::clipboard();
    QString text;
    for (const QString& line : std::as_const(headers))
        text += line + u'\r';
    board.setText(text);
    root->Dump(1);
    board.setText(board.text() + QStringLiteral("</dict>\r</plist>\r"));
}
