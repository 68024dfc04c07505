/*
 * Appends secrets and report bodies to two files that stay open for the object's lifetime. Both
 * record methods write under one mutex, so lines from different threads do not mix.
 */
#include "devservice/SecretLedger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace devservice {
namespace {

constexpr std::size_t kMinLength = 6;

int openFresh(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "devservice: cannot write %s\n", path.c_str());
  }
  return fd;
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  // A negative descriptor skips the loop, which turns recording into a no-op when there is no
  // folder or the open failed.
  while (fd >= 0 && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    // write() may accept only part of the text, so the next round carries on from there.
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

SecretLedger::SecretLedger(const std::string& folder) {
  if (folder.empty()) {
    return;
  }
  secretsFd_ = openFresh(folder + "/secrets.txt");
  reportsFd_ = openFresh(folder + "/reports.log");
}

SecretLedger::~SecretLedger() {
  for (int fd : {secretsFd_, reportsFd_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

void SecretLedger::recordSecret(const std::string& kind, const std::string& value) {
  if (value.size() < kMinLength || value.find_first_of("\t\r\n") != std::string::npos) {
    return;
  }
  std::lock_guard lock(mutex_);
  // Only the value is compared: the same value under a second kind is not written again.
  if (!seen_.insert(value).second) {
    return;
  }
  writeAll(secretsFd_, kind + '\t' + value + '\n');
}

void SecretLedger::recordReport(const std::string& body) {
  std::lock_guard lock(mutex_);
  writeAll(reportsFd_, body + '\n');
}

}  // namespace devservice
