#pragma once

#include "../ArchiverTestSupport.h"
#include "../../../app/AppTestSupport.h"
#include "accounts/UsersModule.h"
#include "app/Menu.h"
#include "app/services/SystemUtil.h"
#include "tools/archiver/ArchivePool.h"
#include "tools/archiver/ZipModule.h"
#include "tools/archiver/ui/ArchiverPane.h"

#include <QMimeData>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

// What the tests of the Archiver pane share: the real main window on the Archiver's page, started afresh for each
// test with its users' parent folder and destination in a temporary folder, the way a user chooses them, and readers
// of the rows and the archives. A test class calls setUp() from its init() and tearDown() from its cleanup().
namespace ArchiverPaneTest {

using namespace ArchiverTest;

// The entries an archive of the folder must hold, in walk order: every file with its bytes and every link with
// its target text, under the folder's own name, each folder first as an entry of its own; pipes left out.
inline void expectedEntries(const kit::FolderItem& folder, const QString& prefix,
                            QList<QPair<QString, QByteArray>>* out)
{
    const QString itemPrefix = prefix + folder.name() + QLatin1Char('/');
    out->append({itemPrefix, QByteArray()});
    for (const kit::FolderItem& entry : folder.children()) {
        if (entry.isSymlink())
            out->append({itemPrefix + entry.name(), linkTarget(entry.path())});
        else if (entry.isFolder())
            expectedEntries(entry, itemPrefix, out);
        else if (QFileInfo(entry.path()).isFile())
            out->append({itemPrefix + entry.name(), readFile(entry.path())});
    }
}

inline QList<QPair<QString, QByteArray>> archived(const ZipListing& listing)
{
    QList<QPair<QString, QByteArray>> entries;
    for (const ZipEntry& e : listing.entries)
        entries.append({QString::fromUtf8(e.name), e.data});
    return entries;
}

inline int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

inline QStringList columnTexts(const kit::Listbox* list, int column)
{
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << (list->item(r, column) ? list->item(r, column)->text() : QString());
    return texts;
}

inline QStringList checkedNames(const kit::Listbox* list)
{
    QStringList names;
    for (int r = 0; r < list->rowCount(); ++r) {
        if (list->item(r, 0)->checkState() == Qt::Checked)
            names << list->item(r, 0)->text();
    }
    return names;
}

// Drops the item on the control as the desktop does: the drag enters, then the item is let go.
inline void drop(QWidget* target, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent let(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &let);
}

// Clicks the check box of the row's name cell.
inline void clickCheckBox(kit::Listbox* list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(list->item(row, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = list->item(row, 0)->text();
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

inline Qt::Alignment alignment(const QTableWidgetItem* cell)
{
    return cell->data(Qt::TextAlignmentRole).value<Qt::Alignment>();
}

inline const QColor kListGrey(0xED, 0xED, 0xED);

class PaneFixture
{
protected:
    void setUp()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QDir().mkpath(users());
        QDir().mkpath(out());
        resetApplication(m_appDir);
        m_renewed = 0;
        ArchiverPane::renewAnimationTimer() = [this](MainWindowLink&) { ++m_renewed; };
        app::initModuleState();
        app::startUp();
        w().show();
        w().PagePanel1()->setValue(4);
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
    }

    void tearDown()
    {
        ZipModule::FolderPool::setLockstep(false);
        ArchiverPane::renewAnimationTimer() = {};
        Module1::setRevealer({});
        resetApplication(m_appDir);
        m_temp.reset();
    }

    Window1& w() { return Window1::instance(); }
    ArchiverPane& pane() { return w().archiver(); }
    // The names of the controls a run locks, in the order the pane sets them.
    QStringList lockedNames()
    {
        QStringList names;
        for (const QWidget* control : pane().lockedControls())
            names << control->objectName();
        return names;
    }
    QString users() const { return m_temp->filePath("Users"); }
    QString out() const { return m_temp->filePath("Archives"); }
    QString user(const QString& name) const { return users() + QLatin1Char('/') + name; }
    // Chooses the users' parent folder and the destination with the pane's buttons.
    void chooseFolders()
    {
        kit::dialogs::stageFolder(users());
        w().zipChooseSourceFolder()->click();
        kit::dialogs::stageFolder(out());
        w().zipSelectDestinationButton()->click();
    }

    // Calls step once, the first time the run reads a chunk of a file.
    void duringTheRun(std::function<void()> step)
    {
        auto once = std::make_shared<bool>(false);
        QObject::connect(w().zip2ndProgressbar(), &QProgressBar::valueChanged, &w(), [once, step](int value) {
            if (value > 0 && !*once) {
                *once = true;
                step();
            }
        });
    }

    QTemporaryDir m_appDir;
    std::unique_ptr<QTemporaryDir> m_temp;
    int m_renewed = 0;
};

} // namespace ArchiverPaneTest
