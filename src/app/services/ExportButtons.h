#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The state of the Export tab's "Export…", "Preview…" and "Send to Server…", and its preview list.
namespace Module1 {

// Enables or disables the export buttons from the table and the chosen export
// kind; the OK of every export kind's set-up window calls it. "Send to
// Server…" follows "Export…" for the users, computers and custom text kinds
// and stays disabled for the others.
void ResetCreatePreviewButtons();

// Window1.PreVWindowListBox, the one list of every export preview: emptied, then given one column per heading,
// the headings and the rows. Column widths are set only when the preview gives them; otherwise the list keeps the
// widths it has. Nothing without a main window.
void FillPreviewList(const QStringList& headings, std::vector<QStringList> rows,
                     const std::optional<QString>& widths = std::nullopt);

} // namespace Module1
