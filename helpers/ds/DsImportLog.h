#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ds {

// The log of one dsimport run: what was asked, what became of every record and how the run ended. It never holds
// a password. Each run writes a file of its own, named after the time it started.
class ImportLog
{
public:
    ImportLog();

    void add(const QString& line) { addUtf8(line.toUtf8()); }
    void addUtf8(QByteArrayView line)
    {
        m_text += line;
        m_text += '\n';
    }
    // Makes room for this many more bytes, so that lines added later need no memory of their own.
    void reserve(qsizetype bytes) { m_text.reserve(m_text.size() + bytes); }
    // Writes the log into the folder (made private when missing) as a file of its owner's only; the path of the
    // file written comes back.
    bool write(const QString& folder, QString* path, QString* error) const;
    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_text;
    QString m_stamp;
};

} // namespace ds
