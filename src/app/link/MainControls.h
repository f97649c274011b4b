#pragma once

#include "kit/Exceptions.h"

#include <QList>
#include <QString>

#include <array>

class QObject;
class Toolbar1;

namespace kit {
class PagePanel;
class TabPanel;
class PushButton;
class BevelButton;
class GroupBox;
class RadioButton;
class CheckBox;
class Label;
class ImageWell;
class Canvas;
class PopupMenu;
class TextField;
class TextArea;
class TextView;
class Listbox;
class GridBox;
class ProgressBar;
class ProgressWheel;
class Separator;
class Rectangle;
class Timer;
class Shell;
} // namespace kit

namespace mainwindow::controls {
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
using TextView = kit::TextView;
using Listbox = kit::Listbox;
using GridBox = kit::GridBox;
using ProgressBar = kit::ProgressBar;
using ProgressWheel = kit::ProgressWheel;
using Separator = kit::Separator;
using Rectangle = kit::Rectangle;
using Timer = kit::Timer;
using Shell = kit::Shell;
using Toolbar1 = ::Toolbar1;
} // namespace mainwindow::controls

// The main window's controls, each held by the pointer the layout bound when it made the control, so that an
// accessor costs one load. An accessor raises NilObjectException for a control that was never made, as the
// framework does for a missing control; the controls keep their names, so a test still finds them by name.
class MainControls
{
public:
#define KAV_CONTROL(name, cls)                                                                                         \
    mainwindow::controls::cls* name() const                                                                            \
    {                                                                                                                  \
        return m_##name ? m_##name : throw kit::NilObjectException();                                                  \
    }
#define KAV_CONTROL_ARRAY(name, cls, first, last)                                                                      \
    mainwindow::controls::cls* name(int index) const                                                                   \
    {                                                                                                                  \
        if (index < first || index > last || !m_##name[std::size_t(index - first)])                                    \
            throw kit::NilObjectException();                                                                           \
        return m_##name[std::size_t(index - first)];                                                                   \
    }
#include "app/link/MainControls.inc"
#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY

    // Every control name with its class and, for control arrays, its index range, in accessor order.
    struct ControlEntry
    {
        const char* name;
        const char* className;
        int firstIndex; // -1 for a single control
        int lastIndex;
    };
    static const QList<ControlEntry>& controlList()
    {
        static const QList<ControlEntry> list = {
#define KAV_CONTROL(name, cls) {#name, #cls, -1, -1},
#define KAV_CONTROL_ARRAY(name, cls, first, last) {#name, #cls, first, last},
#include "app/link/MainControls.inc"
#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY
        };
        return list;
    }

protected:
    // The slots the layout fills, one per control (an array per control array).
#define KAV_CONTROL(name, cls) mainwindow::controls::cls* m_##name = nullptr;
#define KAV_CONTROL_ARRAY(name, cls, first, last)                                                                      \
    std::array<mainwindow::controls::cls*, std::size_t(last - first + 1)> m_##name{};
#include "app/link/MainControls.inc"
#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY
};

// A pane's controller sees its own pane's controls under their own names, as the window's handlers did, and no
// other pane's: each view forwards to the window's controls the accessors of one pane's table.
class PaneControlsView
{
public:
    explicit PaneControlsView(const MainControls& controls) : m_controls(&controls) {}

protected:
    const MainControls* m_controls;
};

#define KAV_CONTROL(name, cls)                                                                                         \
    mainwindow::controls::cls* name() const                                                                            \
    {                                                                                                                  \
        return m_controls->name();                                                                                     \
    }
#define KAV_CONTROL_ARRAY(name, cls, first, last)                                                                      \
    mainwindow::controls::cls* name(int index) const                                                                   \
    {                                                                                                                  \
        return m_controls->name(index);                                                                                \
    }

class AccountsPaneControls : public PaneControlsView
{
public:
    using PaneControlsView::PaneControlsView;
#include "app/link/AccountsControls.inc"
};

class DistributorPaneControls : public PaneControlsView
{
public:
    using PaneControlsView::PaneControlsView;
#include "app/link/DistributorControls.inc"
};

class MoverPaneControls : public PaneControlsView
{
public:
    using PaneControlsView::PaneControlsView;
#include "app/link/MoverControls.inc"
};

class PermissionsPaneControls : public PaneControlsView
{
public:
    using PaneControlsView::PaneControlsView;
#include "app/link/PermissionsControls.inc"
};

class ArchiverPaneControls : public PaneControlsView
{
public:
    using PaneControlsView::PaneControlsView;
#include "app/link/ArchiverControls.inc"
};

#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY
