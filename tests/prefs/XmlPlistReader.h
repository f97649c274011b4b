#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

// An XML property-list reader built on Qt's conforming XML parser, independent of the program's own reader: it
// proves that written files are well-formed XML and says what any property-list reader finds in them. It gives
// the tree in the form of describeTree(); dates and numbers are kept as their text.
class XmlPlistReader
{
public:
    // The description of the file's top object; empty with the parser's message in error() when the file is
    // not well-formed or not a property list.
    QString describeFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = "cannot open";
            return QString();
        }
        QXmlStreamReader xml(&file);
        QString top;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"plist")
                continue;
            top = element(xml);
            break;
        }
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError()) {
            m_error = xml.errorString();
            return QString();
        }
        return top;
    }
    QString error() const { return m_error; }

private:
    static QString visible(QString v)
    {
        return v.replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\t', QStringLiteral("\\t"));
    }

    // The element the reader stands on, as "type=value" or a container's description.
    QString element(QXmlStreamReader& xml)
    {
        const QString name = xml.name().toString();
        if (name == u"dict" || name == u"array") {
            QStringList parts;
            QString key;
            int position = 0;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"key") {
                    key = xml.readElementText();
                    continue;
                }
                const QString label = name == u"array" ? QString::number(position++) : key;
                const QString value = element(xml);
                parts << label + u':' +
                             (value.startsWith(u'{') || value.startsWith(u'[')
                                  ? (value.startsWith(u'{') ? QStringLiteral("dict") : QStringLiteral("array")) + value
                                  : value);
            }
            const QString body = parts.join(QStringLiteral("; "));
            return name == u"dict" ? u'{' + body + u'}' : u'[' + body + u']';
        }
        if (name == u"true" || name == u"false") {
            xml.skipCurrentElement();
            return QStringLiteral("boolean=") + name;
        }
        QString text = xml.readElementText();
        if (name == u"data")
            text.remove(QRegularExpression(QStringLiteral("\\s")));
        return name + u'=' + visible(text);
    }

    QString m_error;
};
