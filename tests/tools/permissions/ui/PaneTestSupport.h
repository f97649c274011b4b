#pragma once

#include "../../../app/AppTestSupport.h"
#include "../PermissionsTestSupport.h"
#include "TestData.h"
#include "kit/Places.h"
#include "kit/ui/Listbox.h"
#include "tools/permissions/ui/PermissionsPane.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

// The Permissions pane of a freshly started program, driven as the administrator drives it.
namespace permissionspanetest {

inline void startProgram(const QTemporaryDir& dir)
{
    resetApplication(dir);
    // The steps on this computer run through the helper built beside the application's executable.
    kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
    app::initModuleState();
    app::startUp();
    Window1& w = Window1::instance();
    w.PagePanel1()->setValue(3);
}

inline Window1& window()
{
    return Window1::instance();
}

inline PermissionsPane& pane()
{
    return Window1::instance().permissions();
}

inline QString standIn(const char* name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/") + QString::fromLatin1(name);
}

inline QString cell(kit::Listbox* list, int row)
{
    const QTableWidgetItem* item = list->item(row, 1);
    return item ? item->text() : QStringLiteral("<no cell>");
}

inline QStringList column1(kit::Listbox* list)
{
    QStringList cells;
    for (int row = 0; row < list->rowCount(); ++row)
        cells.append(cell(list, row));
    return cells;
}

inline int selected(kit::Listbox* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A click on the row, as the user selects a set or a line.
inline void clickRow(kit::Listbox* list, int row)
{
    const QRect cellRect = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellRect.center());
}

// Adds the set behind the built-in one and its saved ones as the reader would, with its row, and selects it.
inline int addSet(const std::shared_ptr<BPermissionSet>& set)
{
    PermissionsPane& p = pane();
    p.BPSet.append(set);
    kit::Listbox* list = window().bpPermissionSetList();
    list->insertRow(list->rowCount());
    list->setItem(list->rowCount() - 1, 0, new QTableWidgetItem());
    list->setItem(list->rowCount() - 1, 1, new QTableWidgetItem(set->name));
    const int row = list->rowCount() - 1;
    clickRow(list, row);
    return row;
}

// Presses Set All and waits until the run has ended and given the pane back.
inline bool runToEnd(int timeoutMs = 20000)
{
    Window1& w = window();
    QTest::mouseClick(w.bpSetAllButton(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return w.bpSetAllButton()->text() == QLatin1String("Set All"); }, timeoutMs);
}

inline void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Owner, group and mode of a path (a link's own), as "owner:group 0755".
struct Node
{
    QString owner;
    QString group;
    int mode = -1;
};

inline Node nodeOf(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {QStringLiteral("<missing>"), QString(), -1};
    const passwd* pw = ::getpwuid(st.st_uid);
    const group* gr = ::getgrgid(st.st_gid);
    return {pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid),
            gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid), int(st.st_mode & 07777)};
}

inline QString describe(const Node& n)
{
    return QStringLiteral("%1:%2 %3").arg(n.owner, n.group).arg(n.mode, 4, 8, QLatin1Char('0'));
}

inline void makeFolder(const QString& path, int mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

} // namespace permissionspanetest
