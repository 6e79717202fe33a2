#pragma once
// SANE is one per process: it starts with the first source manager and ends with the last. A
// scanner that stops answering in the middle of a call (a network scanner switched off or
// stopped) can keep a thread inside SANE for as long as its connection lives; that thread is
// left to finish by itself, and meanwhile nothing else calls SANE, so no call of the window's
// thread waits on that scanner and the backend never sees two calls at once.
namespace plat::scan {

// Starts SANE unless it runs already; false when it cannot start.
bool StartSane();
// The last manager has gone: SANE ends now, or once the threads left inside it are done.
void EndSane();
// A thread is left inside SANE with a device that stopped answering.
void HoldSane();
// That thread is done (on the thread itself).
void ReleaseSane();
// A thread left inside SANE is not done yet: SANE must not be called.
bool SaneHeld();

}  // namespace plat::scan
