/*
 * Answers the pane's questions from the values passed in and keeps no state: label names and
 * colours come from the kit's Finder labels, and the button's caption decides whether a click
 * starts or stops a run.
 */
#include "tools/archiver/ArchiverPaneState.h"

#include "kit/FinderLabels.h"

namespace archivertool {

QString labelCell(int label)
{
    return kit::finderLabelName(label);
}

quint32 labelColour(int label)
{
    return kit::finderLabelColour(label);
}

bool hasLabelBar(int label)
{
    const quint32 colour = labelColour(label);
    return colour != 0 && colour != 0xFFFFFF;
}

int compareLabels(const FolderRow& a, const FolderRow& b)
{
    // Compared rather than subtracted, so no label number can overflow; labels 2 and 5 give -1.
    return a.label < b.label ? -1 : a.label > b.label ? 1 : 0;
}

bool isRunning(const QString& startButtonCaption)
{
    return startButtonCaption.compare(QLatin1String(kStopCaption), Qt::CaseInsensitive) == 0;
}

StartStop startStopAction(const QString& startButtonCaption, const PaneState& state)
{
    if (isRunning(startButtonCaption))
        return StartStop::Stop;
    if (startButtonCaption.compare(QLatin1String(kStartCaption), Qt::CaseInsensitive) != 0)
        return StartStop::Nothing;
    return state.sourceFolder.isValid() && state.destinationFolder.isValid() ? StartStop::Start : StartStop::Nothing;
}

} // namespace archivertool
