#pragma once

#include "app/Toolbar1.h"
#include "kit/ui/Window.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

class AnimationTimer;
class DistributionObj;
class BPermissionSet;

namespace window1types {
using PagePanel = kit::PagePanel;
using TabPanel = kit::TabPanel;
using PushButton = kit::PushButton;
using BevelButton = kit::BevelButton;
using GroupBox = kit::GroupBox;
using RadioButton = kit::RadioButton;
using CheckBox = kit::CheckBox;
using Label = kit::Label;
using ImageWell = kit::ImageWell;
using Canvas = kit::Canvas;
using PopupMenu = kit::PopupMenu;
using TextField = kit::TextField;
using TextArea = kit::TextArea;
using Listbox = kit::Listbox;
using ProgressBar = kit::ProgressBar;
using ProgressWheel = kit::ProgressWheel;
using Separator = kit::Separator;
using Rectangle = kit::Rectangle;
using Timer = kit::Timer;
using Shell = kit::Shell;
using Toolbar1 = ::Toolbar1;
} // namespace window1types

// The application's one main window, whose page panel holds the five panes
// Accounts, Distributor, Mover, Permissions and Archiver. Every part of the
// program reaches it through Window1::instance(), which creates it on first use.
class Window1 : public kit::Window
{
    Q_OBJECT
public:
    Window1();
    ~Window1() override;

    // The single instance, created on first use.
    static Window1& instance();
    // The instance if it exists, without creating one.
    static Window1* existing();

    // Control accessors: each finds the control under its own name (and index)
    // and returns it typed as its class.
#define KAV_CONTROL(name, cls) window1types::cls* name() const { return control<window1types::cls>(QStringLiteral(#name)); }
#define KAV_CONTROL_ARRAY(name, cls, first, last)                                                                     \
    window1types::cls* name(int index) const { return control<window1types::cls>(QStringLiteral(#name), index); }
#include "app/Window1Controls.inc"
#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY

    // Every control name with its class and, for control arrays, its index
    // range, in accessor order.
    struct ControlEntry
    {
        const char* name;
        const char* className;
        int firstIndex; // -1 for a single control
        int lastIndex;
    };
    static const QList<ControlEntry>& controlList();

    // Properties of the window.
    bool resultfocus = false;
    AnimationTimer* AnimationTimer1 = nullptr;
    QList<std::shared_ptr<DistributionObj>> DistributionObject;
    bool SettingInterface = false;
    int BPerrcount = 0;
    bool bpexpectinglist = false;
    QString bpf;
    bool bpIsSettingPrivs = false;
    bool bppasswordentered = false;
    QString bpruserpassword;
    int bpsetupArrayNumber = 0;
    bool bpsetupmode = false;
    QStringList bpsharray{QString()};
    QString bpshellresult;
    QList<std::shared_ptr<BPermissionSet>> BPSet;
    bool bpinterfaceChanging = false;
    QString whoami = QStringLiteral("root");
    QString myIP;
    QString zipSourceFolder;
    QString zipDestinationFolder;
    QPixmap zipDestinationPicture;
    bool bppasswordsuccess = false;

    // Runs by the framework when the window is built.
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    void _CreateControls4();
    void _CreateControls5();
    void _CreateControls6();
    void _CreateControls7();

protected:
    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Close() override;
};
