#include "export/pupils/ExportLink.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"

namespace exportpupils::entry {

void openSheet(const ExportLink& link)
{
    if (link.showProgressSheet)
        link.showProgressSheet();
    Module1::progress.max = 0;
}

void post(const ExportLink& link, const QString& text, bool pump)
{
    Module1::progress.message = text;
    Module1::progress.Rfresh = true;
    if (!pump)
        return;
    if (link.doEvents)
        link.doEvents();
    else
        Module1::PumpEvents();
}

bool concatenation(const ExportLink& link)
{
    return link.concatenation ? link.concatenation() : Module1::Concatenation();
}

bool concatenationShort(const ExportLink& link)
{
    return link.concatenationShort ? link.concatenationShort() : Module1::ConcatenationShort();
}

bool stops(const std::function<bool()>& check)
{
    return check && check();
}

void resetNumbers(QList<int>& numbers)
{
    const int last = int(qMin<qsizetype>(Module1::numofusers, numbers.size() - 1));
    for (int row = 1; row <= last; ++row)
        numbers[row] = 0;
}

void chooseTarget(const ExportLink& link, const QString& prompt, const QString& title)
{
    const QString path = link.chooseFolder ? link.chooseFolder(prompt, title) : QString();
    Module1::fim = path.isEmpty() ? kit::FolderItem() : kit::FolderItem(path);
}

void previewFailed(const std::exception& error)
{
    constexpr int stopIcon = 0;
    Module1::Alert(QStringLiteral("The preview stopped."), QString::fromUtf8(error.what()), stopIcon, false);
}

} // namespace exportpupils::entry
