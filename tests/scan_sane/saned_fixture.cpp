#include "scan_sane/saned_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "support/test_files.h"

namespace velmora_test {

namespace {

// saned listens on SANE's port, which the network backend cannot be told otherwise.
constexpr uint16_t kSanePort = 6566;
// How long saned may take to listen; a healthy start takes a fraction of it.
constexpr int kStartLimitMs = 20000;

std::string Saned() {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/usr/local/sbin/"}) {
    const std::string path = std::string(folder) + "saned";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// Whether `step` (bind or connect) succeeds for a fresh socket at the SANE port of `address`.
bool SanePortTakes(const std::string& address, int (*step)(int, const sockaddr*, socklen_t)) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(kSanePort);
  ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  const bool done = step(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  ::close(fd);
  return done;
}

bool CanListenOn(const std::string& address) {
  return SanePortTakes(address, ::bind);
}

bool Answers(const std::string& address) {
  return SanePortTakes(address, ::connect);
}

}  // namespace

std::string TempFolder() {
  char pattern[] = "/tmp/velmora-saned-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  return made ? made : "";
}

std::string FreeLoopbackAddress() {
  const unsigned id = static_cast<unsigned>(::getpid());
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    const unsigned n = id * 64 + attempt;
    const std::string candidate = "127." + std::to_string(1 + n % 250) + "." +
                                  std::to_string((n / 250) % 256) + "." +
                                  std::to_string(1 + (n / 64000) % 250);
    if (CanListenOn(candidate)) return candidate;
  }
  ADD_FAILURE() << "no free loopback address for saned";
  return {};
}

TSaned::TSaned(const std::string& address, const std::map<std::string, std::string>& settings)
    : address_(address) {
  folder_ = TempFolder();
  const std::string base = std::getenv("VELMORA_SANE_BASE");
  std::ofstream(folder_ + "/dll.conf") << "test\n";
  std::ofstream(folder_ + "/saned.conf") << "127.0.0.0/8\n";
  std::ofstream test(folder_ + "/test.conf");
  test << velmora::test::ReadAll(base + "/test.conf") << "number_of_devices 1\n";
  for (const auto& [key, value] : settings) test << key << ' ' << value << '\n';
  test.close();
  Start();
}

TSaned::~TSaned() {
  Kill();
  for (const char* name : {"/dll.conf", "/saned.conf", "/test.conf", "/saned.log"})
    std::remove((folder_ + name).c_str());
  std::remove(folder_.c_str());
}

void TSaned::Start() {
  // Everything the child needs is made before the fork: the test runs threads of Qt's.
  const std::string program = Saned();
  ASSERT_FALSE(program.empty()) << "saned is not installed (sane-utils)";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with("SANE_CONFIG_DIR=")) environment.push_back(*entry);
  environment.push_back("SANE_CONFIG_DIR=" + folder_);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string arguments[] = {"saned", "-l", "-e", "-d", "1", "-b", address_};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int log = ::open((folder_ + "/saned.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    // Should the test itself end abruptly, saned goes with it; a connection's process then
    // sees its client gone and ends too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(log, STDERR_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(log);
  ::setpgid(pid_, pid_);
  running_ = true;
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Answers(address_); }, kStartLimitMs))
      << "saned does not listen on " << address_;
}

void TSaned::Kill() {
  if (!running_) return;
  ::kill(-pid_, SIGKILL);
  // The connection's processes were reparented to us (a subreaper): reap them all.
  while (::waitpid(-pid_, nullptr, 0) > 0) {
  }
  running_ = false;
}

void TSaned::Stop() {
  ::kill(-pid_, SIGSTOP);
}

void TSaned::Resume() {
  ::kill(-pid_, SIGCONT);
}

}  // namespace velmora_test
