#pragma once

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "duplicates/DuplicateState.h"
#include "export/pupils/ExportLink.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportProgress.h"

#include <QStringList>

#include <vector>

// Stands in for the window around an export entry while it lives: the progress sheet, the event pump, the shared
// preparation steps, the Duplicates tab's append report, the folder dialog and the preview list each write what
// they were asked into a log (a step with the sheet's message as it stands then) and answer as the test decided.
namespace pupilstest {

class EntryRecorder
{
public:
    QStringList log;
    bool concatenationOk = true;
    bool concatenationShortOk = true;
    bool dupCheckStops = false;
    bool dupCheckShortStops = false;
    bool dupNetInfoStops = false;
    QString folder; // the folder dialog's answer; empty: cancelled

    QStringList headings;
    std::vector<QStringList> rows;

    EntryRecorder()
    {
        exportcommon::setProgressSheetShower([this] {
            log << "sheet";
            Module1::cncld = false;
        });
        Module1::setEventPump([this] { log << "events: " + Module1::progress.message; });
        exportcommon::PreparationSteps& s = exportcommon::preparationSteps();
        s.concatenation = [this] { return step("Concatenation", concatenationOk); };
        s.concatenationShort = [this] { return step("ConcatenationShort", concatenationShortOk); };
        s.dupCheck = [this] { return step("DupCheck", dupCheckStops); };
        s.dupCheckShort = [this] { return step("DupCheckShort", dupCheckShortStops); };
        s.dupNetInfo = [this] { return step("DupNetInfo", dupNetInfoStops); };
        dupcheck::Options options = dupcheck::optionsOf(m_values);
        options.showAppendLog = [this](const kit::LogText&) { log << "DoAppendReport"; };
        dupcheck::installWindowOptions(options);
    }
    ~EntryRecorder()
    {
        exportcommon::setProgressSheetShower({});
        Module1::setEventPump({});
        exportcommon::resetPreparationSteps();
        dupcheck::installWindowOptions({});
    }
    EntryRecorder(const EntryRecorder&) = delete;
    EntryRecorder& operator=(const EntryRecorder&) = delete;

    exportpupils::ExportLink link()
    {
        exportpupils::ExportLink l;
        l.chooseFolder = [this](const QString& prompt, const QString& title) {
            log << "folder dialog: " + prompt + " | " + title;
            return folder;
        };
        l.fillPreview = [this](const QStringList& h, std::vector<QStringList> r) {
            log << QStringLiteral("preview: %1 rows").arg(r.size());
            headings = h;
            rows = std::move(r);
        };
        return l;
    }

private:
    bool step(const QString& name, bool answer)
    {
        log << name + " (" + Module1::progress.message + ")";
        return answer;
    }

    dupcheck::OptionValues m_values;
};

} // namespace pupilstest
