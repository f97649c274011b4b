#pragma once

#include <QString>
#include <QStringList>

namespace kit {

// A registered file type: dialogs and drop targets name a type by its name
// alone, and the registry gives that name its meaning.
struct FileType
{
    QString name;
    QString extensions; // without the dot, separated by ";"; empty for none
    QString macType;
    QString macCreator;
};

void registerFileType(const FileType& type);
bool findFileType(const QString& name, FileType* type);
void clearFileTypes();

// A dialog name filter for the given type names, e.g. "text (*.txt *.csv)";
// an unknown or empty list, or a type without extensions, accepts any file.
QStringList nameFilters(const QString& typeNames);

} // namespace kit
