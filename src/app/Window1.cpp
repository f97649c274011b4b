#include "app/Window1.h"

#include "accounts/FormulaMenus.h"
#include "accounts/Module1.h"
#include "accounts/ui/AccountsPane.h"
#include "app/Menu.h"
#include "app/layout/LayoutBuilder.h"
#include "app/link/StartupTrace.h"
#include "app/services/AlertModule.h"
#include "app/services/ProgressBox.h"
#include "app/services/SystemUtil.h"
#include "duplicates/ui/DuplicatesTab.h"
#include "export/common/ExportProgress.h"
#include "export/text/ui/TextExportWindows.h"
#include "kit/Shell.h"
#include "prefs/ui/PrefModule.h"
#include "tools/archiver/ArchiverPaneState.h"
#include "tools/archiver/ui/ArchiverPane.h"
#include "tools/distributor/ui/AnimationTimer.h"
#include "tools/distributor/ui/DistributorPane.h"
#include "tools/mover/ui/MoverPane.h"
#include "tools/permissions/ui/PermissionsPane.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace {

// The address of the first interface that is up and not the loopback, IPv4
// before IPv6; empty when there is none.
QString machineAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return QString();
    QString v4;
    QString v6;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET && v4.isEmpty()) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                v4 = QString::fromLatin1(text);
        } else if (a->ifa_addr->sa_family == AF_INET6 && v6.isEmpty()) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text))
                v6 = QString::fromLatin1(text);
        }
    }
    ::freeifaddrs(list);
    return v4.isEmpty() ? v6 : v4;
}

void tickIfSet(kit::CheckBox* box, bool setting)
{
    if (setting)
        box->setValue(true);
}

void selectAll(kit::TextField* field)
{
    field->setSelection(0, int(field->text().length()));
}

// The Archiver's start button renews the busy-row marker's timer, which is the Distributor's.
const bool animationTimerJoined = [] {
    ArchiverPane::renewAnimationTimer() = [](MainWindowLink& window) { AnimationTimer::install(window); };
    return true;
}();

// The rest of the program reaches the window below the application through its link.
const bool linkInstalled = [] {
    mainwindow::install([]() -> MainWindowLink& { return Window1::instance(); },
                        []() -> MainWindowLink* { return Window1::existing(); });
    return true;
}();

} // namespace

Window1::Window1()
    : m_accounts(std::make_unique<AccountsPane>(*this, *this)),
      m_distributor(std::make_unique<DistributorPane>(*this, *this)),
      m_mover(std::make_unique<MoverPane>(*this, *this)),
      m_permissions(std::make_unique<PermissionsPane>(*this, *this)),
      m_archiver(std::make_unique<ArchiverPane>(*this, *this)), m_targets(std::make_unique<layout::Targets>())
{
    m_targets->set<Window1>(this);
    m_targets->set(m_accounts.get());
    m_targets->set(m_distributor.get());
    m_targets->set(m_mover.get());
    m_targets->set(m_permissions.get());
    m_targets->set(m_archiver.get());
    setObjectName(QStringLiteral("Window1"));
    // The application's menu bar lives in the main window on this system.
    if (!existing()) {
        if (Menu* bar = Menu::existing(); bar && !bar->parentWidget())
            setMenuBar(bar);
    }
    AddMenuHandlers();
}

Window1::~Window1()
{
    // The links must not outlive the controls they read.
    if (m_linksInstalled) {
        dupcheck::installWindowOptions({});
        exportcommon::setProgressSheet({});
    }
}

layout::Builder Window1::builder()
{
    return layout::Builder(*this, *this, *m_targets,
                           [this](QObject* c, const char* name, int index) { bindControl(c, name, index); });
}

void Window1::bindControl(QObject* c, const char* name, int index)
{
    using Slot = void (*)(Window1&, QObject*, int);
    static const QHash<QByteArray, Slot> slotTable = {
#define KAV_CONTROL(n, cls) {#n, [](Window1& w, QObject* o, int) { w.m_##n = qobject_cast<mainwindow::controls::cls*>(o); }},
#define KAV_CONTROL_ARRAY(n, cls, first, last)                                                                         \
    {#n, [](Window1& w, QObject* o, int i) {                                                                           \
         if (i >= first && i <= last)                                                                                  \
             w.m_##n[std::size_t(i - first)] = qobject_cast<mainwindow::controls::cls*>(o);                            \
     }},
#include "app/link/MainControls.inc"
#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY
    };
    if (const Slot slot = slotTable.value(QByteArray(name)))
        slot(*this, c, index);
}

void Window1::installLinks()
{
    dupcheck::installWindowOptions(dupcheck::ui::tabOptions(*this));
    exportcommon::setProgressSheet([this] { ProgressBox::instance().ShowWithin(this); });
    textexport::ui::installExportLink();
    m_linksInstalled = true;
}

Window1& Window1::instance()
{
    if (!kit::ImplicitInstance<Window1>::existing())
        startupTrace().append(QStringLiteral("Window1:create"));
    return kit::ImplicitInstance<Window1>::get();
}

Window1* Window1::existing()
{
    return kit::ImplicitInstance<Window1>::existing();
}

void Window1::Event_Open()
{
    startupTrace().append(QStringLiteral("Window1:open"));
    // 2.-4. Shared defaults.
    Module1::LabelNames = {QStringLiteral("Red"),   QStringLiteral("Orange"), QStringLiteral("Yellow"),
                           QStringLiteral("Green"), QStringLiteral("Blue"),   QStringLiteral("Purple"),
                           QStringLiteral("Gray")};
    Module1::TextDelim = QStringLiteral(",");
    Module1::UIDStart = 1025;
    // 5. The Accounts item pushed; the page panel stays on the Accounts pane.
    if (QAction* accounts = Toolbar11()->item(2); accounts && accounts->isCheckable())
        accounts->setChecked(true);
    // 6. The saved Accounts settings into their controls; a false setting
    // leaves a box as the layout made it.
    selectAll(constructionfields());
    tickIfSet(LowerCaseBox(), Module1::xlc);
    tickIfSet(RemoveHyphenBoxS(), Module1::xrh);
    tickIfSet(OverwriteShortnameBox(), Module1::xoiu);
    tickIfSet(StripAccentsBoxS(), Module1::removeAccentsShort);
    selectAll(constructionfield());
    if (Module1::fd >= 0 && Module1::fd < fdbox()->count())
        fdbox()->setListIndex(Module1::fd);
    if (const int shown = accountsrules::caseMenuIndexFor(Module1::casechange); shown >= 0)
        CaseMenu()->setListIndex(shown);
    tickIfSet(OverwriteUsernameBox(), Module1::oiu);
    tickIfSet(RemoveHyphenBox(), Module1::rh);
    tickIfSet(StripAccentsBox(), Module1::removeaccents);
    pwconstructionfield()->setText(Module1::pwformulation);
    selectAll(pwconstructionfield());
    tickIfSet(oipbox(), Module1::oip);
    tickIfSet(LCBox(), Module1::lcap);
    PasswordFromMenu()->setListIndex(Module1::pwfun ? 1 : 0);
    // 7.-8. The saved password presets after the built-in rows: a separator
    // at row 8, then preset i at row 9 + i, shown by its name or its formula.
    kit::PopupMenu* presets = typemenu();
    if (!Module1::passwordpresets.isEmpty()) {
        presets->insertSeparator(presets->count());
        for (const QString& entry : Module1::passwordpresets) {
            const QString name = entry.section(QLatin1Char(':'), 4, 4);
            presets->addRow(name.isEmpty() ? entry.section(QLatin1Char(':'), 0, 0) : name);
        }
    }
    presets->setListIndex(-1);
    // 9.-10. The saved distribution jobs, or one new job when none was saved.
    m_distributor->DistRead();
    if (m_distributor->DistributionObject.isEmpty())
        m_distributor->DistNewItem(QStringLiteral("Distribution"));
    // 11. The login name, from the password database rather than parsed
    // command output.
    const QString login = kit::currentLoginName();
    if (!login.isEmpty())
        whoami = login;
    // 12. The machine's address; empty when no interface is up.
    myIP = machineAddress();
    // 13.-14. The permission sets, built from the two values above.
    m_permissions->bpBuildPermissionSets();
    m_permissions->bpRead();
}

bool Window1::Event_CancelClose(bool)
{
    if (!archivertool::isRunning(zipStartButton()->text()))
        return false;
    if (QAction* archiver = Toolbar11()->item(6); archiver && archiver->isCheckable())
        archiver->setChecked(true);
    PagePanel1()->setValue(4);
    Module1::Alert(QStringLiteral("Archiver is working"),
                   QStringLiteral("You need to stop archiver or wait for it to finish before quitting"), 2, false);
    return true;
}

void Window1::Event_Close()
{
    if (Module1::quitting) {
        QCoreApplication::exit(0);
        return;
    }
    // A writer reports a failure through the alert slot; the interface timer
    // ends with the window, so each alert is shown here, before the next
    // writer could take the slot and before the program ends.
    const auto showAlert = [] {
        if (Module1::alert.pending && !AlertModule::displaying())
            AlertModule::Display();
    };
    m_distributor->DistWrite();
    showAlert();
    m_permissions->bpWrite();
    showAlert();
    PrefModule::WritePreferences();
    showAlert();
    QCoreApplication::exit(0);
}
