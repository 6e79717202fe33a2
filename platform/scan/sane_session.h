#pragma once
// SANE is one per process: it starts with the first source manager and ends with the last. A
// scanner that stops answering in the middle of a call (a network scanner switched off or
// stopped) can keep a thread inside SANE for as long as its connection lives; that thread is
// left to finish by itself, and meanwhile nothing else calls SANE, so no call of the window's
// thread waits on that scanner and the backend never sees two calls at once.
//
// A backend may keep a connection to a scanner from one call to the next, and the network
// backend cannot list again over one whose other end has gone (it ends the program). Nothing
// says when that happened, so every listing but a session's first is made in a session started
// afresh; while a device is open or a thread is held the session cannot end, and the list last
// made in the process serves. A listing runs on a thread of its own, waited for a bounded
// while: one that waits on a scanner that answers nothing is left to finish by itself, holding
// SANE meanwhile, and the list as it was serves.
#include <sane/sane.h>

#include <functional>

namespace plat::scan {

// Starts SANE unless it runs already; false when it cannot start.
bool StartSane();
// The last manager has gone: SANE ends now, or once the threads left inside it are done.
void EndSane();
// A thread is left inside SANE with a device that stopped answering.
void HoldSane();
// That thread is done (on the thread itself).
void ReleaseSane();
// A thread left inside SANE (reading a page or listing) is not done yet: SANE must not be
// called.
bool SaneHeld();
// A device was opened, or closed (its sane_close done or left to a held thread).
void SaneDeviceOpened();
void SaneDeviceClosed();
// Hands SANE's devices to take, listed in a session that had listed and opened nothing before,
// or the list last made when SANE cannot be asked now; nullptr when there is none.
void ListSaneDevices(const std::function<void(const SANE_Device* const*)>& take);

}  // namespace plat::scan
