#pragma once
// A loopback port with nobody listening on it: bound a moment ago by us and released, for tests
// of a refused connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  return bound ? ntohs(address.sin_port) : 0;
}

// A loopback port whose listener never accepts and whose queue of connections is full: a
// connection to it is never made (the system drops the attempts), as with a receiver that is
// overloaded or behind a firewall that drops them.
class FullLoopbackListener {
 public:
  FullLoopbackListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    // The one connection the queue holds.
    if (::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~FullLoopbackListener() {
    ::close(filler_);
    ::close(listener_);
  }
  FullLoopbackListener(const FullLoopbackListener&) = delete;
  FullLoopbackListener& operator=(const FullLoopbackListener&) = delete;
  // 0 when the listener could not be set up.
  int Port() const { return port_; }

 private:
  int listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
};
