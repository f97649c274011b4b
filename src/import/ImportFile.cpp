/*
 * Takes one file from the probe to either the XML reader or the delimited hand-over, and can read
 * a delimited file again under another delimiter. importFile clears the remembered reading, probes
 * the file, runs the common start and then branches on the first line. Only a delimited source
 * that was read without a problem fills lastReading, which rereadDelimited works from. A problem
 * ends either function before rows are handed over, while warnings are shown after the rows are in
 * place.
 */
#include "import/ImportFile.h"

#include "accounts/Module1.h"
#include "import/HandOver.h"
#include "import/SourceFile.h"

#include <QFileInfo>

namespace importer {

namespace {

void alert(const SourceMessage& text, int icon, bool beep)
{
    Module1::Alert(text.message, text.explanation, icon, beep);
}

// The delimited source last handed over, for reading it again under another delimiter.
struct DelimitedReading
{
    QString path;
    kit::Encoding encoding = kit::Encoding::UTF8;
    bool dependsOnDelimiter = false;
};

// One record for the whole program, returned by reference so that callers assign straight into it.
DelimitedReading& lastReading()
{
    static DelimitedReading reading;
    return reading;
}

// What a reading has to say, as one caution alert (a second alert would replace the first): rows joined by a quote
// matter most, then NULs left out, then bytes of another encoding; the others are added to the first.
void alertWarnings(const QString& path, const DelimitedSource& source, kit::Encoding encoding, bool invalidBytes)
{
    const QString name = QFileInfo(path).fileName();
    QList<SourceMessage> warnings;
    if (source.joins.rows > 0)
        warnings.append(quotedJoinsMessage(name, source.joins));
    if (source.nuls.rows > 0)
        warnings.append(strayNulsMessage(name, source.nuls));
    if (invalidBytes && source.invalidBytes)
        warnings.append(invalidBytesMessage(name, encoding));
    if (warnings.isEmpty())
        return;
    // The first warning keeps its own explanation, and each later one adds just its headline. With
    // quoted joins and NULs, the alert is headed by the joined row and its explanation ends with
    // the sentence naming the NUL row.
    SourceMessage text = warnings.takeFirst();
    for (const SourceMessage& more : std::as_const(warnings))
        text.explanation += u' ' + more.message;
    alert(text, 1, false);
}

} // namespace

FileRoad importFile(const QString& path, const std::function<void()>& commonStartShown)
{
    // Without this, rereadDelimited could still work from an earlier delimited file after an XML
    // import.
    forgetDelimitedSource();
    const SourceProbe probe = probeSource(path, Module1::importfileencoding);
    switch (probe.problem) {
    case SourceProblem::None:
        break;
    case SourceProblem::CannotOpen:
        return FileRoad::Ended;
    default:
        alert(probe.text, 1, true);
        return FileRoad::Ended;
    }

    beginFileSource(path);
    if (commonStartShown)
        commonStartShown();

    // The probe has already decoded this line. For an XML file it returns before its memory
    // estimate, which counts delimited rows.
    if (isXmlMarker(probe.firstLine)) {
        if (sourceReaders().readXml)
            sourceReaders().readXml(path);
        return FileRoad::Xml;
    }

    // The file is opened anew here, so it can fail to open although the probe could read it.
    DelimitedSource source = readDelimitedSource(path, probe.encoding, Module1::delim);
    switch (source.problem) {
    case SourceProblem::None:
        break;
    case SourceProblem::CannotOpen:
        return FileRoad::Ended;
    default:
        alert(source.text, 1, true);
        return FileRoad::Ended;
    }
    lastReading() = {path, probe.encoding, source.dependsOnDelimiter};
    handOverDelimited(source.hints, std::move(source.rows));
    // The rows have been moved out by now. The warnings use only the joins, NUL and invalid-byte
    // results, which that move does not touch.
    alertWarnings(path, source, probe.encoding, true);
    return FileRoad::Delimited;
}

void forgetDelimitedSource()
{
    lastReading() = DelimitedReading();
}

bool rereadDelimited(const QString& delimiter)
{
    const DelimitedReading reading = lastReading();
    // The size is checked here because at(0) below needs a character to take.
    if (!reading.dependsOnDelimiter || delimiter.size() != 1)
        return false;
    DelimitedSource source = readDelimitedSourceUnder(reading.path, reading.encoding, delimiter.at(0));
    const QString name = QFileInfo(reading.path).fileName();
    switch (source.problem) {
    case SourceProblem::None:
        break;
    case SourceProblem::CannotOpen:
        alert({QStringLiteral("The file “%1” could not be read again.").arg(name),
               QStringLiteral("Its rows stay as they were read, split at the delimiter chosen. Import the file again "
                              "to read its quoted fields under this delimiter.")},
              1, true);
        return false;
    default:
        alert(source.text, 1, true);
        return false;
    }
    // Path and encoding are those just read with, so only the flag can differ. It is set after the
    // switch, so a failed reading leaves the record ready for another try.
    lastReading().dependsOnDelimiter = source.dependsOnDelimiter;
    replaceDelimitedRows(source.hints, std::move(source.rows));
    // Invalid bytes are left out, since the encoding is the same and importFile has already warned
    // of them.
    alertWarnings(reading.path, source, reading.encoding, false);
    return true;
}

} // namespace importer
