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

} // namespace

FileRoad importFile(const QString& path, const std::function<void()>& commonStartShown)
{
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

    if (isXmlMarker(probe.firstLine)) {
        if (sourceReaders().readXml)
            sourceReaders().readXml(path);
        return FileRoad::Xml;
    }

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
    handOverDelimited(source.hints, std::move(source.rows));
    // One alert says it all: rows joined by a quote matter most, bytes of another encoding are added to it.
    const QString name = QFileInfo(path).fileName();
    if (source.joins.rows > 0) {
        SourceMessage joined = quotedJoinsMessage(name, source.joins);
        if (source.invalidBytes)
            joined.explanation += u' ' + invalidBytesMessage(name, probe.encoding).message;
        alert(joined, 1, false);
    } else if (source.invalidBytes) {
        alert(invalidBytesMessage(name, probe.encoding), 1, false);
    }
    return FileRoad::Delimited;
}

} // namespace importer
