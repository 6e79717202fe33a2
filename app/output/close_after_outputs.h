#pragma once
// The main window closed while an output runs (its close box, or SIGTERM at a logout): a
// conversion or a build is cancelled as its busy dialog's Cancel would cancel it; a print or a scan
// goes on to its end, its wait window and Cancel in front, as only the user cancels it. The
// questions that wait for an answer are dismissed, no later message box is shown, and the window
// closes once the output has ended. No window's close pulls the event loop from under an output's
// waits.
class QWidget;

namespace output {

// For as long as window lives.
void CloseAfterOutputs(QWidget& window);

}  // namespace output
