/*
 * Measures a connect by starting mosquitto_sub as a child process and timing it until it exits.
 * The constructor prepares a private configuration directory, connectOnce() points the child at it
 * through the environment, and the destructor removes it. An empty configHome_ means that the
 * preparation failed, and connectOnce() then returns nullopt without starting anything.
 */
#include "tests/bench/client/MosquittoSubProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace ovra::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The mode applies from creation, so the file is never readable by others in between, and
// O_NOFOLLOW refuses a symbolic link at path. A short write counts as failure.
bool writePrivate(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace

MosquittoSubProbe::MosquittoSubProbe(MqttLogin login) : login_(std::move(login)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ovra-bench-sub-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
  // configHome_ is set only once the options file is complete.
  if (!::mkdtemp(pattern.data())) return;
  // mosquitto_sub reads one option per line from $XDG_CONFIG_HOME/mosquitto_sub.
  if (writePrivate(pattern + "/mosquitto_sub",
                   "-u " + login_.username + "\n-P " + login_.password + "\n")) {
    configHome_ = pattern;
  } else {
    std::filesystem::remove_all(pattern);
  }
}

MosquittoSubProbe::~MosquittoSubProbe() {
  if (configHome_.empty()) return;
  std::error_code ec;
  // The error_code form reports a failure instead of throwing, which a destructor must not do.
  std::filesystem::remove_all(configHome_, ec);
}

std::optional<double> MosquittoSubProbe::connectOnce(std::chrono::seconds timeout) {
  if (configHome_.empty()) return std::nullopt;
  const std::string port = std::to_string(login_.port);
  // A broker drops an existing connection when the same client id connects again; the process id
  // keeps parallel runs apart.
  const std::string clientId = "bench-sub-" + std::to_string(::getpid());
  std::vector<std::string> args = {
      "mosquitto_sub", "-h", login_.host,     "-p", port, "--cafile", login_.caFile, "-i",
      clientId,        "-t", login_.subTopic, "-q", "2",  "-E",       "-V",          "mqttv311"};
  // These pointers lead into the strings of args, which must not change until the spawn; the list
  // ends with a null pointer. envp below follows the same rule.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // An inherited value is left out so that the child sees only the one added below; 16 is the
    // length of the compared prefix.
    if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.emplace_back(*e);
  }
  env.push_back("XDG_CONFIG_HOME=" + configHome_);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The clock starts before the spawn, so process start-up is part of the figure.
  const auto t0 = SteadyClock::now();
  const int rc = ::posix_spawnp(&pid, "mosquitto_sub", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 || SteadyClock::now() - t0 > timeout) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    // This pause sets the resolution: the exit is noticed at the next poll, so the figure can be
    // late by about 50 microseconds plus scheduling delay.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const double micros = std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
  // A child ended by a signal has no exit code, so WIFEXITED is tested first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return micros;
}

}  // namespace ovra::bench
