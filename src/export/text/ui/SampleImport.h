#pragma once

#include "export/text/TextPreview.h"
#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The "Sample Export" window: the values of the set-up window's current columns for the first users of the table,
// before the set-up is confirmed. "OK" or File > "Close Window" closes it.
class SampleImport : public kit::Window
{
    Q_OBJECT
public:
    SampleImport();

    // The one window, made and shown on first use; a new one after it has closed.
    static SampleImport& instance();
    static SampleImport* existing();
    bool isClosed() const { return m_closed; }

#define KAV_SAMPLEIMPORT_CONTROLS(X)                                                                                   \
    X(StaticText1, kit::Label)                                                                                         \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(ListBox1, kit::Listbox)
    KAV_WINDOW_CONTROLS(KAV_SAMPLEIMPORT_CONTROLS)
#undef KAV_SAMPLEIMPORT_CONTROLS

    // The set-up window's "Preview…": the columns of the sample (as many as it has) with their headings, and its
    // rows added below those the list holds.
    void addSample(const textexport::SampleTable& sample);

    void PushButton1_Action();
    bool ListBox1_CellBackgroundPaint(kit::Graphics& g, int row, int column);
    void AddMenuHandlers();
    void Event_EnableMenuItems() override;
    bool _FileCloseWindow_Action();

    // Where a cell's separator line stands: at the width the list's width text gives its column, less one (-1 when
    // the text has no entry for it).
    static int separatorX(const QString& columnWidths, int column);

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Close() override;

private:
    bool m_closed = false;
};
