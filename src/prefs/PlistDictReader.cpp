// Reading a node tree from the XML text of a property list, and the lookups of child nodes and values.
//
// The reader takes the text as a stream of tags and text, line by line, so that it never holds more than a line
// and the value being read. It reads every property list that the node's own writer produces, and XML property
// lists of other writers as far as they keep to one element per line or to elements on a line: tags and text
// may share a line, an element's text may run over several lines, comments and processing instructions are
// skipped. Element names are taken as type names whatever they are ("data" and "boolean" in any case read as those
// two types). Within a value, the line breaks of the file come back as carriage returns; an element that is never
// closed ends with its node's closing line and leaves no entry. A <data type="…"> element, the writer's form for a
// text XML cannot hold, gives back that text with that type, and a <key encoding="base64"> that key. What the
// reader cannot hold whole it reports, for the document to refuse the file rather than lose part of it silently:
// nesting deeper than plistDict::MaxDepth (the reading stops there, so that no file can exhaust the stack) and input
// that ends inside a value or before the node's closing tag.
#include "prefs/PlistDict.h"

#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "kit/TextStream.h"
#include "prefs/Plist.h"
#include "prefs/PlistText.h"

using prefs::sameText;

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

QString withoutBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isBlank(c))
            out += c;
    }
    return out;
}

// The type a <data type="…"> element holds, as the writer puts a text there that XML cannot hold; "" for any other
// element. The writer names there only types whose value is a text: a data element that names a dictionary, an
// array, data or a boolean comes from no writer of ours and stays what every reader takes it for, data.
QString encodedTextType(const QString& element, const QString& tag)
{
    if (!sameText(element, u"data"))
        return QString();
    const qsizetype at = tag.indexOf(QStringLiteral("type=\""), element.size());
    if (at < 0)
        return QString();
    const qsizetype from = at + 6;
    const qsizetype end = tag.indexOf(u'"', from);
    if (end < 0)
        return QString();
    const QString type = plistDict::CodeToBrackets(tag.mid(from, end - from));
    if (prefs::isContainerType(type) || sameText(type, u"data") || sameText(type, u"boolean"))
        return QString();
    return type;
}

// The writer's <key encoding="base64">, for a key holding a character XML cannot hold.
bool isEncodedKey(const QString& tag)
{
    return tag.indexOf(QStringLiteral("encoding=\"base64\""), 3, Qt::CaseInsensitive) >= 0;
}

// The type of a value element: its name as written, but for the two types the writer writes in a form of their
// own ("<data>", "<true/>"), which read back in lower case whatever case the file gave them.
QString typeOfElement(const QString& element)
{
    if (sameText(element, u"data"))
        return QStringLiteral("data");
    if (sameText(element, u"boolean"))
        return QStringLiteral("boolean");
    return element;
}

// The text of a <boolean> element another writer made: what the node's getter reads it as, so that it reads back
// the same from the "<true/>" or "<false/>" the writer makes of it.
QString booleanText(const QString& text)
{
    return sameText(text, u"true") ? QStringLiteral("true") : QStringLiteral("false");
}

// The text of the writer's Base64 form: its UTF-8, a byte that is no UTF-8 as the lone surrogate a file name holds
// it by (kit/FileName.h), so that a name with such a byte reads back as saved.
QString decodedText(const QString& base64)
{
    return kit::decodeFileName(QByteArray::fromBase64(withoutBlanks(base64).toLatin1()));
}

} // namespace

// The text of one Load and the nodes it opens: the current line and the place reached in it.
class plistDict::Reader
{
public:
    explicit Reader(kit::TextInputStream* stream) : m_stream(stream) {}

    // True while the current line has text left.
    bool hasText() const { return m_pos < m_line.size(); }
    bool streamAtEnd() const { return m_stream->atEnd(); }
    void nextLine()
    {
        m_line = m_stream->readLine();
        m_pos = 0;
        kit::YieldToNextThread();
    }
    QStringView rest() const { return QStringView(m_line).mid(m_pos); }
    const QString& line() const { return m_line; }
    void skip(qsizetype n) { m_pos = qMin(m_line.size(), m_pos + n); }
    void skipToEnd() { m_pos = m_line.size(); }
    void skipBlanks()
    {
        while (m_pos < m_line.size() && isBlank(m_line[m_pos]))
            ++m_pos;
    }

    // Set when the text was not read whole; every open node then returns at once.
    bool refused = false;

private:
    kit::TextInputStream* m_stream;
    QString m_line;
    qsizetype m_pos = 0;
};

QString plistDict::StripAll(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() < 32)
        ++i;
    return text.mid(i);
}

bool plistDict::Load(kit::TextInputStream* stream, const QString& nodeName, bool array, plistDict* parentNode,
                     plist* documentOfNode, bool readBody)
{
    values.clear();
    types = PlistKeyTable();
    setName(nodeName);
    parent = parentNode;
    rootClass = documentOfNode;
    indexOf = -1;
    isArray = array;
    if (!readBody || !stream)
        return true;
    Reader reader(stream);
    loadBody(reader, 0);
    return !reader.refused;
}

void plistDict::loadBody(Reader& reader, int depth)
{
    const QString closingTag = isArray ? QStringLiteral("</array>") : QStringLiteral("</dict>");
    QString currentKey;
    QString valueTag;
    bool encodedText = false; // the value is the Base64 of a text's UTF-8 bytes
    QString pending;
    bool valueOpen = false;
    bool commentOpen = false;

    // The key of the element that opens now: in an array, the next position. An element met again under a key
    // replaces what the key held.
    const auto elementKey = [&]() -> QString {
        if (isArray)
            currentKey = QString::number(++indexOf);
        values.remove(currentKey);
        removeChild(currentKey);
        return currentKey;
    };
    // The references of a value are decoded first, as in any XML reader: the blanks a data element's Base64 may
    // hold, written as references or not, are then dropped alike.
    const auto finishValue = [&] {
        const QString text = CodeToBrackets(pending);
        if (encodedText)
            values.insert(currentKey, decodedText(text));
        else if (sameText(valueTag, u"data"))
            values.insert(currentKey, withoutBlanks(text));
        else if (sameText(valueTag, u"boolean"))
            values.insert(currentKey, booleanText(text));
        else
            values.insert(currentKey, text);
        pending.clear();
        valueOpen = false;
    };

    // An element never closed is no entry: neither its type nor its text is kept.
    const auto dropOpenValue = [&] {
        if (valueOpen && !values.contains(currentKey))
            types.remove(currentKey);
    };

    for (;;) {
        if (!reader.hasText()) {
            if (reader.streamAtEnd()) {
                // The input ends inside this node: a file cut off.
                dropOpenValue();
                reader.refused = true;
                return;
            }
            reader.nextLine();
            if (valueOpen) {
                // The node's closing line ends a value that was never closed; the value is not stored.
                if (sameText(StripAll(reader.line()).trimmed(), closingTag)) {
                    reader.skipToEnd();
                    dropOpenValue();
                    return;
                }
                pending += u'\r';
            }
            continue;
        }
        if (commentOpen) {
            const qsizetype end = reader.rest().indexOf(u"-->");
            if (end < 0) {
                reader.skipToEnd();
            } else {
                reader.skip(end + 3);
                commentOpen = false;
            }
            continue;
        }
        if (valueOpen) {
            const QString close = QStringLiteral("</") + valueTag + u'>';
            const QStringView rest = reader.rest();
            const qsizetype end = rest.indexOf(close, 0, Qt::CaseInsensitive);
            if (end < 0) {
                pending += rest;
                reader.skipToEnd();
            } else {
                pending += rest.left(end);
                reader.skip(end + close.size());
                finishValue();
            }
            continue;
        }
        reader.skipBlanks();
        const QStringView rest = reader.rest();
        if (rest.isEmpty())
            continue;
        if (rest.front() != u'<') {
            // Text outside any element: skipped up to the next tag.
            const qsizetype next = rest.indexOf(u'<');
            if (next < 0)
                reader.skipToEnd();
            else
                reader.skip(next);
            continue;
        }
        if (rest.startsWith(u"<!--")) {
            reader.skip(4);
            commentOpen = true;
            continue;
        }
        const qsizetype close = rest.indexOf(u'>');
        if (close < 0) {
            reader.skipToEnd();
            continue;
        }
        const QString tag = rest.mid(1, close - 1).toString();
        reader.skip(close + 1);
        if (tag.startsWith(u'?') || tag.startsWith(u'!'))
            continue;
        if (tag.startsWith(u'/')) {
            if (sameText(u'<' + tag + u'>', closingTag))
                return;
            continue;
        }
        // The element's name runs up to a blank or "/"; attributes after it are not kept.
        const bool selfClosing = tag.endsWith(u'/');
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !isBlank(tag[nameEnd]) && tag[nameEnd] != u'/')
            ++nameEnd;
        const QString element = tag.left(nameEnd);
        if (element.isEmpty() || sameText(element, u"plist"))
            continue;
        if (sameText(element, u"key")) {
            if (selfClosing) {
                currentKey.clear();
                continue;
            }
            // A key ends with its closing tag, or else with its line.
            const QStringView keyText = reader.rest();
            const qsizetype end = keyText.indexOf(u"</key>", 0, Qt::CaseInsensitive);
            const QString text = (end < 0 ? keyText : keyText.left(end)).toString();
            currentKey = isEncodedKey(tag) ? decodedText(text) : CodeToBrackets(text);
            reader.skip(end < 0 ? keyText.size() : end + 6);
            continue;
        }
        if (selfClosing && (sameText(element, u"true") || sameText(element, u"false"))) {
            const QString key = elementKey();
            types.insert(key, QStringLiteral("boolean"));
            values.insert(key, sameText(element, u"true") ? QStringLiteral("true") : QStringLiteral("false"));
            continue;
        }
        const bool dict = sameText(element, u"dict");
        if (dict || sameText(element, u"array")) {
            if (depth >= MaxDepth) {
                reader.refused = true;
                return;
            }
            plistDict& child = attachChild(elementKey(), !dict);
            if (!selfClosing) {
                child.loadBody(reader, depth + 1);
                if (reader.refused)
                    return;
            }
            continue;
        }
        currentKey = elementKey();
        const QString textType = encodedTextType(element, tag);
        encodedText = !textType.isEmpty();
        types.insert(currentKey, encodedText ? textType : typeOfElement(element));
        valueTag = element;
        pending.clear();
        if (selfClosing)
            values.insert(currentKey, sameText(element, u"boolean") ? booleanText(QString()) : QString());
        else
            valueOpen = true;
    }
}

plistDict* plistDict::childListedAs(const QString& key) const
{
    if (plistDict* exact = childNamed(key))
        return exact;
    // Without regard to case: the first child in the order of the node's keys.
    for (int position = 0; position < types.size(); ++position) {
        ++s_namesLookedAt;
        kit::YieldToNextThread();
        const QString listed = types.keyAt(position);
        if (sameText(listed, key)) {
            if (plistDict* found = childNamed(listed))
                return found;
        }
    }
    return nullptr;
}

plistDict& plistDict::child(const QString& childName)
{
    if (plistDict* found = childListedAs(childName))
        return *found;
    AddChild(childName);
    if (plistDict* added = childListedAs(childName))
        return *added;
    // The name holds a scalar entry, so no child can stand under it: the caller gets an empty node of its own
    // that is never written, and the scalar entry stays as it is.
    auto node = std::make_unique<plistDict>();
    node->setName(childName);
    node->parent = this;
    node->rootClass = rootClass;
    if (!m_detached)
        m_detached = std::make_unique<std::vector<std::unique_ptr<plistDict>>>();
    m_detached->push_back(std::move(node));
    return *m_detached->back();
}

plistDict* plistDict::index(int position) const
{
    return childNamed(QString::number(position));
}
