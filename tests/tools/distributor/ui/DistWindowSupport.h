#pragma once

#include "../../../app/AppTestSupport.h"
#include "../DistTestSupport.h"

#include "tools/distributor/DistributionObj.h"
#include "tools/distributor/ui/DistPWBox.h"
#include "tools/distributor/ui/DistributorPane.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

// What the window tests of the Distributor share: the started program's main window, its pane, drops on its
// controls as the desktop delivers them, and a temporary tree of users' folders with the stand-in sudo.
namespace disttest {

inline Window1& w()
{
    return Window1::instance();
}

inline DistributorPane& pane()
{
    return w().distributor();
}

inline DistributionObj& job(int row)
{
    return *pane().DistributionObject.at(row);
}

inline QString cellText(int row, int column)
{
    const QTableWidgetItem* item = w().DistListbox()->item(row, column);
    return item ? item->text() : QString();
}

// The log area's text, and a log as the area shows it (its lines, whatever breaks them).
inline QString logShown()
{
    return w().DistLogTextArea()->toPlainText();
}

inline QString asShown(QString log)
{
    return log.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Types name into the name cell of row as the user does: a double click on the cell, the name, Return.
inline void typeName(int row, const QString& name)
{
    kit::Listbox* list = w().DistListbox();
    const QRect rect = list->visualItemRect(list->item(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    auto* editor = list->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once the events are handled.
    QCoreApplication::processEvents();
}

inline QStringList rowNames()
{
    QStringList names;
    for (int row = 0; row < w().DistListbox()->rowCount(); ++row)
        names << cellText(row, 1);
    return names;
}

inline QStringList jobNames()
{
    QStringList names;
    for (const auto& j : pane().DistributionObject)
        names << j->dName;
    return names;
}

inline int selectedRow()
{
    const QModelIndexList rows = w().DistListbox()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Drops the data on the widget as the desktop does: the drag enters the widget (which makes it the drag's target),
// then drops.
inline void dropData(QWidget* target, const QMimeData* data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// Drops the items on the widget as a drag from the file manager does.
inline void dropOn(QWidget* target, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    dropData(target, &data);
}

// Closes the main window as the user does. Closing quits the application, which ends every event loop started
// afterwards at once (modal sheets included); the quit is let pass here, so that later tests show sheets again.
inline void closeWindow()
{
    QVERIFY(w().close());
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

inline void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the next password sheet: types password and presses OK, or Cancel when cancel is set; before that runs
// during (with the sheet shown).
inline void answerPasswordSheet(const QString& password, bool cancel = false, std::function<void()> during = {})
{
    kit::dialogs::stageWindow(QStringLiteral("DistPWBox"), [=](kit::Window* window) {
        auto* box = qobject_cast<DistPWBox*>(window);
        QVERIFY(box);
        if (during)
            during();
        QTest::keyClicks(box->EditField1(), password);
        click(cancel ? box->PushButton2() : box->PushButton1());
    });
}

// Users' folders under home (each with a Documents folder), a source file, a private temporary folder and the
// stand-in sudo and chown reached through the tool-path table.
struct UsersTree
{
    explicit UsersTree(const QTemporaryDir& dir, const QStringList& users = {"alice", "bob", "Carol Smith", ".admin"})
        : root(dir.filePath(QStringLiteral("tree")))
    {
        home = root + QStringLiteral("/home");
        for (const QString& user : users)
            QDir().mkpath(home + QLatin1Char('/') + user + QStringLiteral("/Documents"));
        QDir().mkpath(root + QStringLiteral("/src"));
        source = root + QStringLiteral("/src/Welcome.txt");
        writeFile(source, "Welcome to the school server.\n");
        temporary = root + QStringLiteral("/support/Kavrelund");
        kit::places::setOverride(kit::places::Place::TemporaryFolder, temporary);
        bin = root + QStringLiteral("/bin");
        QDir().mkpath(bin);
        kit::places::setToolOverride(QStringLiteral("sudo"), installStandIn(bin, QStringLiteral("sudo")));
        kit::places::setToolOverride(QStringLiteral("chown"), installStandIn(bin, QStringLiteral("chown")));
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        qputenv("USER", "tester");
        qputenv("KAV_SUDO_MODE", "ask");
        qputenv("KAV_SUDO_PASSWORD", "right one");
        qputenv("KAV_SUDO_RECORD", (root + QStringLiteral("/sudo.txt")).toLocal8Bit());
        qputenv("KAV_CHOWN_RECORD", (root + QStringLiteral("/chown.txt")).toLocal8Bit());
        qunsetenv("KAV_SUDO_SPLIT");
        qunsetenv("KAV_SUDO_OWN_PROMPT");
        qunsetenv("KAV_CP_GATE");
    }

    // The users whose Documents folder holds the item.
    QStringList landed(const QString& name = QStringLiteral("Welcome.txt")) const
    {
        QStringList users;
        for (const QString& user : QDir(home).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (QFile::exists(home + QLatin1Char('/') + user + QStringLiteral("/Documents/") + name))
                users << user;
        users.sort();
        return users;
    }

    // The runs' script folders still on disk.
    QStringList scriptFolders() const
    {
        return QDir(temporary).entryList({QStringLiteral("distribution-*")}, QDir::Dirs | QDir::Hidden);
    }

    QString root;
    QString home;
    QString source;
    QString temporary;
    QString bin;
};

// Sets the selected job up through its controls: the source dropped on its well, the parent folder chosen with
// "Select…", the sub-path typed.
inline void setUpSelectedJob(const QString& source, const QString& parent, const QString& subfolder)
{
    dropOn(w().SourceWell(), {source});
    kit::dialogs::stageFolder(parent);
    click(w().SelectDestinationButton());
    w().subfolderbox()->selectAll();
    QTest::keyClicks(w().subfolderbox(), subfolder);
}

} // namespace disttest
