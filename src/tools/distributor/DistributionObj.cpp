/*
 * Turns a job's settings into the root script in two steps: the destination folders are chosen
 * first, with the log restarted and the links passed over or served twice noted in it, then the
 * script is built from that same list.
 */
#include "tools/distributor/DistributionObj.h"

#include "tools/distributor/DistFolders.h"
#include "tools/distributor/DistScript.h"

bool DistributionObj::GetListOfFolders(const kit::FolderItem& parent)
{
    l.clear();
    LogFolder.clear();
    // Without a header the earlier log text stays, and the link lines below are added after it.
    if (const auto header = distributortool::logHeader(copydelete, sourceFolder.posixPath()))
        Log = *header;
    QSet<QString> names;
    // On false both lists are already empty, so no folder of an earlier run remains.
    if (!distributortool::tableNames(within, &names))
        return false;
    distributortool::FolderChoice choice = distributortool::chooseFolders(parent, within, subfolder, names);
    for (const QString& link : std::as_const(choice.skippedLinks))
        Log += distributortool::skippedLinkLine(link);
    for (const QString& link : std::as_const(choice.servedTwice))
        Log += distributortool::servedTwiceLine(link);
    l = std::move(choice.l);
    LogFolder = std::move(choice.LogFolder);
    return true;
}

bool DistributionObj::BuildScript()
{
    // The administrator's folder is resolved once for the run; the script and the list name the same folder.
    const kit::FolderItem parent = distributortool::chosenDestination(destinationFolder);
    if (!GetListOfFolders(parent))
        return false;
    // True with an empty l means nothing to do: shscript and endToken still hold the previous
    // build's values.
    if (l.isEmpty())
        return true;
    distributortool::ScriptValues values;
    values.parentPath = parent.posixPath();
    values.sourcePath = sourceFolder.posixPath();
    values.sourceName = sourceFolder.name();
    values.subfolder = subfolder;
    values.cpoptions = cpoptions;
    values.folders = l;
    values.copydelete = copydelete;
    values.setOwner = SetOwner;
    endToken = distributortool::newEndToken();
    values.endToken = endToken;
    shscript = distributortool::distributionScript(values);
    return true;
}
