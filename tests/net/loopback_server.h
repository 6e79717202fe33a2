#pragma once
// The loopback HTTP(S) server of the transfer tests (loopback_server.py), run as a child process.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora_test {

// python3 script args...: a server that prints its loopback port on its first line, run as a
// child process until this is destroyed.
class ScriptServer {
 public:
  ScriptServer(const std::string& script, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<std::string> all = {"python3", script};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("python3", argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    char buf[16] = {};
    ssize_t n = 0, got = 0;
    while (got < 15 && (n = ::read(out[0], buf + got, 1)) == 1 && buf[got] != '\n') ++got;
    ::close(out[0]);
    port_ = std::atoi(buf);
  }
  ~ScriptServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;
  int Port() const { return port_; }
  // Stops the server (SIGSTOP) or lets it go on (SIGCONT), as a link or service that stalls.
  void Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// python3 loopback_server.py in a scratch directory of its own.
class LoopbackServer : public ScriptServer {
 public:
  explicit LoopbackServer(const std::filesystem::path& dir, std::vector<std::string> tls = {})
      : ScriptServer(VELMORA_SOURCE_DIR "/tests/net/loopback_server.py", Arguments(dir, tls)) {}

 private:
  static std::vector<std::string> Arguments(const std::filesystem::path& dir,
                                            std::vector<std::string> tls) {
    tls.insert(tls.begin(), dir.string());
    return tls;
  }
};

}  // namespace velmora_test
