// The directory export tool: writes a node's records of one type as a directory import file.
#include "ds/DsTools.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return ds::runDsExport(app.arguments().mid(1), ds::processToolContext());
}
