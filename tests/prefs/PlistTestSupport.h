#pragma once

#include "prefs/Plist.h"

#include <QTemporaryDir>

// A document without a file whose root node records its errors, for tests of the node's operations.
class TestDocument
{
public:
    TestDocument() : m_doc(m_dir.filePath(QStringLiteral("none.plist")))
    {
        m_doc.error = false;
        m_doc.errorMessage.clear();
    }
    plist& doc() { return m_doc; }
    plistDict& root() { return *m_doc.root; }
    bool error() const { return m_doc.error; }
    QString message() const { return m_doc.errorMessage; }
    void clearError()
    {
        m_doc.error = false;
        m_doc.errorMessage.clear();
    }

private:
    QTemporaryDir m_dir;
    plist m_doc;
};
