#pragma once
// On X11 what was copied stays with the program that copied it, and every read of the clipboard
// asks that program. Qt waits up to five seconds for each answer and asks many times for one
// image, so a program that stopped after a copy holds a paste for minutes. One question of our
// own, on a connection of our own, tells first whether anyone is there to answer.
#include <chrono>

namespace plat {

// False when another program holds the X11 clipboard and does not answer a request for its
// formats within bound. True on other platforms, when nobody or this program holds it.
bool ClipboardOwnerAnswers(std::chrono::milliseconds bound);

}  // namespace plat
