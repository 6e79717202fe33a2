#pragma once
// The program's end of a SANE helper process (velmora-sane-helper, installed beside this
// library): the helper holds a SANE session, so whatever a device's library does (crash,
// abort, a signal, a wait without end) happens outside the program. Every request is answered
// within a bound or not at all: a helper that does not answer in time, or that died, is lost.
// It is then ended, the call comes back, and every later call fails at once; the next session
// is a new helper. A helper given up because no answer came in time (or its wait was cancelled)
// says so, which tells its session that the scanner stopped answering; one that ended by itself
// (it could not start, or a backend crashed it) is named with its exit status or signal.
//
// One request is asked at a time (callers on several threads take turns); an interrupt is sent
// beside a request that is still waiting. While the window's thread waits for an answer the
// window goes on: after a moment its events run (user input waits), and after a second a window
// says that the scanner is waited for and offers Cancel, which gives the call up as unanswered.
// A call made by those events of the helper that is waited for fails at once.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/scan/sane_wire.h"

namespace plat::scan {

// Why a call came back without the scanner's answer.
inline constexpr char kScannerStoppedAnswering[] =
    "The scanner stopped answering. Check that it is switched on and connected, then try again.";

// The bound of a call whose usual bound is `usual`. The environment variable
// VELMORA_SANE_ANSWER_MS, when set, replaces every bound (tests shorten them so).
std::chrono::milliseconds AnswerBound(std::chrono::milliseconds usual);

// What keeps the helper program at path from being started, as a sentence; empty when nothing.
std::string HelperProblem(const std::string& path);

class TSaneHelper {
 public:
  // Starts a helper; nullptr with failure saying why when it cannot be started.
  static std::unique_ptr<TSaneHelper> Start(std::string& failure);
  // Lets the helper end by itself a moment, and ends it then; never waits for it.
  ~TSaneHelper();
  TSaneHelper(const TSaneHelper&) = delete;
  TSaneHelper& operator=(const TSaneHelper&) = delete;

  // The answer's body, or nullopt when none came within limit (the helper is lost then).
  std::optional<std::vector<uint8_t>> Ask(TWireWriter& request, std::chrono::milliseconds limit);
  // Sends a request that has no answer, without waiting for anything.
  void Tell(TWireWriter& request);
  bool Lost() const { return lost_; }
  // The helper was lost because an answer did not come within its bound or its wait was
  // cancelled, not because the helper ended.
  bool Unanswered() const { return unanswered_; }
  // Why the helper is lost: the scanner stopped answering, or the helper's own end.
  std::string Failure() const;
  // Ends the helper now: a call waiting on it comes back at once, and so does every later one.
  void Lose();
  // Ends the helper as one that does not answer: a call on it waited too long.
  void GiveUp();

 private:
  TSaneHelper(pid_t pid, int socket) : pid_(pid), socket_(socket) {}
  bool Send(const std::vector<uint8_t>& message);
  class TWindowGoesOn;
  bool Receive(uint8_t* into, size_t size, std::chrono::steady_clock::time_point deadline,
               TWindowGoesOn* window);
  std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& message,
                                               std::chrono::milliseconds limit);
  // The helper's end of the socket closed while it was not lost: it ended by itself, and how is
  // kept once it is reaped.
  void NoteEnd();

  const pid_t pid_;
  const int socket_;
  std::mutex call_mutex_;                  // one request and its answer at a time
  std::atomic<std::thread::id> asking_{};  // the thread whose request waits for its answer
  std::mutex send_mutex_;                  // one message on the socket at a time
  std::atomic<bool> lost_{false};
  std::atomic<bool> unanswered_{false};
  // Guards the two below: a process reaped is never signalled, as its id may be another's then.
  mutable std::mutex process_mutex_;
  bool reaped_ = false;
  std::string end_;  // how the helper ended by itself; empty unless it did
};

}  // namespace plat::scan
