/*
 * Runs the raw loopback server and finds loopback ports. Binding to port 0 makes the system pick a
 * free port, which getsockname then reads back. TRawServer's thread serves one connection at a
 * time: it reads a request, stores a copy under the mutex, sends the fixed reply and closes.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace fiscora::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The head and, when announced, the body; gives up after two seconds.
std::string ReadRequest(int c) {
  std::string data;
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < deadline) {
    size_t head_end = data.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      size_t want = 0;
      size_t cl = data.find("Content-Length: ");
      // The length counts only when it sits in the head. The number after the 16-character header
      // name is parsed: "Content-Length: 5" gives want 5, so reading stops once the head, its
      // blank line and 5 more bytes are in.
      if (cl != std::string::npos && cl < head_end) want = std::stoul(data.substr(cl + 16));
      if (data.size() >= head_end + 4 + want) break;
    }
    pollfd p{c, POLLIN, 0};
    // The short poll makes the loop recheck the two-second deadline even while the client is
    // silent.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = ::recv(c, buf, sizeof buf, 0);
    // A close or an error by the client ends the request with whatever arrived.
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

sockaddr_in LoopbackAddress() {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  return addr;
}

}  // namespace

TRawServer::TRawServer(std::string reply) : reply_(std::move(reply)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = LoopbackAddress();
  // If binding or listening fails, port stays 0.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 8) == 0) {
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  thread_ = std::thread([this] { Run(); });
}

TRawServer::~TRawServer() {
  // Run checks stop_ between 20 ms polls, so join waits at most one poll plus any request being
  // read, which can take up to two seconds.
  stop_ = true;
  thread_.join();
  ::close(fd_);
}

std::vector<std::string> TRawServer::Requests() {
  std::lock_guard lock(m_);
  return requests_;
}

void TRawServer::Run() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) continue;
    std::string req = ReadRequest(c);
    {
      std::lock_guard lock(m_);
      requests_.push_back(req);
    }
    // MSG_NOSIGNAL turns a client that already hung up into a send error instead of SIGPIPE.
    ssize_t ignored = ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    (void)ignored;
    ::close(c);
  }
}

int UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = LoopbackAddress();
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The probe socket is closed before returning, so nothing opened here listens on the port.
  return ntohs(addr.sin_port);
}

}  // namespace fiscora::testing
