#include "table/DirectoryFields.h"

#include "kit/KitString.h"

namespace usertable {

namespace {

// Every backslash that stands right before mark (compared ignoring case) gets a second one beside it: the exports
// take one backslash away there ("\," a comma, "\:" a colon), and so give back the value as it stood.
QString doubledBefore(QString value, QStringView mark)
{
    if (!value.contains(u'\\'))
        return value;
    QString out;
    out.reserve(value.size() + 4);
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && QStringView(value).sliced(i + 1).startsWith(mark, Qt::CaseInsensitive))
            out += u'\\';
        out += value[i];
    }
    return out;
}

// The characters whose escape the table takes back, as the directory's import tool reads them: the backslash, the
// separators and a carriage return. An escaped line feed stays escaped: the table keeps a line break in that form.
bool takenBack(QChar c)
{
    switch (c.unicode()) {
    case u'\\':
    case u',':
    case u':':
    case u';':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

FieldForm fieldFormFor(const QString& heading)
{
    static const struct
    {
        const char* heading;
        FieldForm form;
    } forms[] = {
        {"Short Name", FieldForm::List},    {"Keywords separated by ,", FieldForm::List},
        {"Email Address", FieldForm::List}, {"IM Handle", FieldForm::ListOfColons},
        {"Comment", FieldForm::Comment},    {"Weblog URI", FieldForm::Colons},
    };
    for (const auto& f : forms) {
        if (kit::Same(heading, QLatin1String(f.heading)))
            return f.form;
    }
    return FieldForm::Single;
}

QStringList fieldValues(QStringView field)
{
    QStringList values;
    qsizetype start = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == u'\\')
            ++i; // the escaped character belongs to the value
        else if (field[i] == u',') {
            values.append(unescapedValue(field.sliced(start, i - start)));
            start = i + 1;
        }
    }
    values.append(unescapedValue(field.sliced(qMin(start, field.size()))));
    return values;
}

QString unescapedValue(QStringView field)
{
    if (!field.contains(u'\\'))
        return field.toString();
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == u'\\' && i + 1 < field.size() && takenBack(field[i + 1])) {
            out += field[++i];
            continue;
        }
        out += c;
    }
    return out;
}

QString listText(const QStringList& values)
{
    QString out;
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (v > 0)
            out += u',';
        const QString& value = values.at(v);
        const bool followed = v + 1 < values.size();
        qsizetype i = 0;
        while (i < value.size()) {
            if (value[i] != u'\\') {
                if (value[i] == u',')
                    out += u'\\';
                out += value[i++];
                continue;
            }
            qsizetype end = i;
            while (end < value.size() && value[end] == u'\\')
                ++end;
            const qsizetype run = end - i;
            const bool beforeComma = end < value.size() ? value[end] == u',' : followed;
            out += QString(beforeComma ? 2 * run : run, u'\\');
            i = end;
        }
    }
    return out;
}

QString tableValue(QStringView field, FieldForm form)
{
    static const QString colon = QStringLiteral("<colon>");
    switch (form) {
    case FieldForm::Single:
        break;
    case FieldForm::List:
        return listText(fieldValues(field));
    case FieldForm::Comment:
        return doubledBefore(unescapedValue(field), u",");
    case FieldForm::Colons:
        return doubledBefore(unescapedValue(field), colon);
    case FieldForm::ListOfColons: {
        QStringList values = fieldValues(field);
        for (QString& v : values)
            v = doubledBefore(std::move(v), colon);
        return listText(values);
    }
    }
    return unescapedValue(field);
}

} // namespace usertable
