#pragma once

#include "accounts/Module1.h"
#include "export/pupils/ExportLink.h"

#include <QStringList>

#include <vector>

// An export link whose every service writes what it was asked into a log and answers as the test decided: the
// steps that ran in their order, the sheet's message at each turn of the event loop, the folder dialog's prompt
// and title, and what the preview list was given.
namespace pupilstest {

struct EntryRecorder
{
    QStringList log;
    bool concatenationOk = true;
    bool concatenationShortOk = true;
    bool dupCheckStops = false;
    bool dupCheckShortStops = false;
    bool dupNetInfoStops = false;
    QString folder; // the folder dialog's answer; empty: cancelled

    QStringList headings;
    std::vector<QStringList> rows;

    exportpupils::ExportLink link()
    {
        exportpupils::ExportLink l;
        l.showProgressSheet = [this] {
            log << "sheet";
            Module1::cncld = false;
        };
        l.doEvents = [this] { log << "events: " + Module1::progress.message; };
        l.concatenation = [this] { return step("Concatenation", concatenationOk); };
        l.concatenationShort = [this] { return step("ConcatenationShort", concatenationShortOk); };
        l.dupCheck = [this] { return step("DupCheck", dupCheckStops); };
        l.dupCheckShort = [this] { return step("DupCheckShort", dupCheckShortStops); };
        l.dupNetInfo = [this] { return step("DupNetInfo", dupNetInfoStops); };
        l.chooseFolder = [this](const QString& prompt, const QString& title) {
            log << "folder dialog: " + prompt + " | " + title;
            return folder;
        };
        l.fillPreview = [this](const QStringList& h, std::vector<QStringList> r) {
            log << QStringLiteral("preview: %1 rows").arg(r.size());
            headings = h;
            rows = std::move(r);
        };
        l.doAppendReport = [this] { log << "DoAppendReport"; };
        return l;
    }

private:
    // A step logged with the sheet's message as it stands when the step runs.
    bool step(const QString& name, bool answer)
    {
        log << name + " (" + Module1::progress.message + ")";
        return answer;
    }
};

} // namespace pupilstest
