// The directory import tool: reads a directory import file into a node of the directory's data folder.
#include "ds/DsTools.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return ds::runDsImport(app.arguments().mid(1), ds::processToolContext());
}
