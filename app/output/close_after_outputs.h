#pragma once
// The main window closed while an output runs (its close box, or SIGTERM at a logout): the output
// is cancelled as its busy dialog's Cancel would cancel it, the dialogs that wait are dismissed
// and no later message box is shown, and the window closes once the output has ended. No
// window's close pulls the event loop from under an output's waits.
class QWidget;

namespace output {

// For as long as window lives.
void CloseAfterOutputs(QWidget& window);

}  // namespace output
