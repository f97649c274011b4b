#include "tools/distributor/DistributionObj.h"

#include "tools/distributor/DistFolders.h"
#include "tools/distributor/DistScript.h"

bool DistributionObj::GetListOfFolders()
{
    l.clear();
    LogFolder.clear();
    if (const auto header = Distributor::logHeader(copydelete, sourceFolder.posixPath()))
        Log = *header;
    QSet<QString> names;
    if (!Distributor::tableNames(within, &names))
        return false;
    Distributor::FolderChoice choice = Distributor::chooseFolders(destinationFolder, within, subfolder, names);
    l = std::move(choice.l);
    LogFolder = std::move(choice.LogFolder);
    return true;
}

bool DistributionObj::BuildScript()
{
    if (!GetListOfFolders())
        return false;
    if (l.isEmpty())
        return true;
    Distributor::ScriptValues values;
    values.parentPath = destinationFolder.posixPath();
    values.sourcePath = sourceFolder.posixPath();
    values.sourceName = sourceFolder.name();
    values.subfolder = subfolder;
    values.cpoptions = cpoptions;
    values.folders = l;
    values.copydelete = copydelete;
    values.setOwner = SetOwner;
    endToken = Distributor::newEndToken();
    values.endToken = endToken;
    shscript = Distributor::distributionScript(values);
    return true;
}
