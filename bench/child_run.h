#pragma once
// Runs a piece of work in a child process of its own, so the peak memory reported is that
// work's alone, not the benchmark's or an earlier case's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>

namespace velmora::bench {

struct Measured {
  double seconds = 0;        // wall time of the whole child
  double peakMegabytes = 0;  // the child's peak resident set (or its largest descendant's)
  bool ok = false;
};

inline Measured InChild(const std::function<bool()>& body) {
  // What the parent printed so far would otherwise be printed again by the child's flush.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    bool ok = false;
    try {
      ok = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  Measured measured;
  measured.seconds = std::chrono::duration<double>(end - start).count();
  measured.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return measured;
}

}  // namespace velmora::bench
