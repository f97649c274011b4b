#pragma once

// The state of the Export tab's "Export…", "Preview…" and "Send to Server…".
namespace Module1 {

// Enables or disables the export buttons from the table and the chosen export
// kind; the OK of every export kind's set-up window calls it. "Send to
// Server…" follows "Export…" for the users, computers and custom text kinds
// and stays disabled for the others.
void ResetCreatePreviewButtons();

} // namespace Module1
