#pragma once
// SIGTERM and SIGINT as requests the program answers from its event loop: the handler only writes
// a byte to a socket, which a notifier reads on the GUI thread.
#include <QObject>
#include <functional>

namespace shell {

// Installs the handler for SIGTERM and SIGINT. The first thing main does, so that no moment of a
// start ends by the signal's default action. A signal the program was started ignoring (SIGINT
// and SIGTERM of a script's background job, say) stays ignored.
void HoldTermination();

// action runs on the GUI thread, from the event loop, once for each request; a request that came
// before runs it as soon as the event loop runs. For as long as context lives.
void OnTermination(QObject* context, std::function<void()> action);

}  // namespace shell
