#pragma once

#include "export/direct/DirectSend.h"

namespace Module1 {

// "Send to Server…" for the custom text kind: the preparation every export shares (the progress sheet, the names
// and short names, the three duplicate checks; one that stops ends the send with nothing written), then the export
// written by its own worker (ThreadText) into the send's private temporary file and handed to the directory import
// tool by the one send step. A file the worker could not make or finish is never sent, and the server dialog is
// not shown for it.
exportdirect::SendResult ExportTextDirect(const exportdirect::WindowLink& link);

} // namespace Module1
