// A listening TCP socket on 127.0.0.1 with a port the kernel picked, for the scripted peers
// that tests put in place of a broker or a server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ovra::test {

struct LoopbackListener {
  int fd = -1;
  int port = 0;
};

inline LoopbackListener listenOnLoopback(int backlog) {
  LoopbackListener l;
  l.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(l.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::listen(l.fd, backlog);
  socklen_t len = sizeof(addr);
  ::getsockname(l.fd, reinterpret_cast<sockaddr*>(&addr), &len);
  l.port = ntohs(addr.sin_port);
  return l;
}

}  // namespace ovra::test
