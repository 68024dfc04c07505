/*
 * Locates the sandbox folders and does the file work, reporting failures as Status or Expected
 * values. The root is looked up afresh on each request, and the folder getters create what they
 * return. A name from outside passes safePathComponent before joinUnder appends it. Writes go to a
 * temporary sibling that then replaces the target by rename, while reads check the opened
 * descriptor instead of the path. The root override is shared between threads and guarded by a
 * mutex.
 */
#include "platform/foundation/Paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Text.h"

namespace fs = std::filesystem;

namespace ovra::platform {
namespace {

std::mutex gRootMutex;
fs::path gRootOverride;

Error errnoError(std::string what, int err) {
  return Error{err, std::move(what) + ": " + std::strerror(err)};
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // An unset or empty HOME falls back to the account's passwd entry; if that fails too, the empty
  // result sends sandboxRoot to the temp folder.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string sandboxFolderName() {
  std::string id = HostConfig::bundleId();
  // The id becomes a single folder name, so a separator or ".." in it would move the sandbox
  // elsewhere.
  if (safePathComponent(id)) return id;
  Log::error("Paths", "bundle id is not a safe folder name; using com.ovra.host");
  return "com.ovra.host";
}

fs::path ensured(fs::path folder) {
  if (auto st = ensureDirectory(folder); !st) Log::error("Paths", st.error().message);
  return folder;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to the caller and leaves -1 behind, so the destructor does not close it a
  // second time.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errnoError("write failed", errno);
    }
    // write may take fewer bytes than offered: if it takes 4 of 10, the next round offers the
    // remaining 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return okStatus();
}

// Flushes the folder entry so that a completed rename survives a crash. This is best effort:
// failures are not reported.
void syncFolder(const fs::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

fs::path Paths::sandboxRoot() {
  if (const char* env = std::getenv("OVRA_SANDBOX_ROOT"); env && *env) return fs::path(env);
  {
    std::lock_guard lock(gRootMutex);
    if (!gRootOverride.empty()) return gRootOverride;
  }
  std::string name = sandboxFolderName();
  // A relative value is ignored, since the root would then depend on the current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    return fs::path(xdg) / name;
  }
  std::string home = homeFolder();
  if (!home.empty()) return fs::path(home) / ".local" / "share" / name;
  // The user id in the name keeps accounts apart in a temp folder they share.
  return fs::temp_directory_path() / ("ovra-" + std::to_string(getuid())) / name;
}

void Paths::setSandboxRoot(const fs::path& root) {
  std::lock_guard lock(gRootMutex);
  gRootOverride = root;
}

fs::path Paths::documents() { return ensured(sandboxRoot() / "Documents"); }
fs::path Paths::library() { return ensured(sandboxRoot() / "Library"); }
fs::path Paths::caches() { return ensured(sandboxRoot() / "Library" / "Caches"); }
fs::path Paths::preferences() { return ensured(sandboxRoot() / "Library" / "Preferences"); }
fs::path Paths::tmp() { return ensured(sandboxRoot() / "tmp"); }

Expected<std::string> safePathComponent(std::string_view text) {
  if (text.empty()) return makeError("path component refused: empty");
  if (text == "." || text == "..") return makeError("path component refused: dot name");
  if (text.size() > kMaxPathComponentBytes) return makeError("path component refused: too long");
  // Read as unsigned, because where char is signed the bytes of non-ASCII UTF-8 would be negative
  // and fail the control character test.
  for (unsigned char c : text) {
    if (c == '/' || c == '\\') return makeError("path component refused: separator");
    if (c == 0) return makeError("path component refused: NUL");
    if (c < 0x20 || c == 0x7F) return makeError("path component refused: control character");
  }
  if (!isValidUtf8(text)) return makeError("path component refused: invalid UTF-8");
  return std::string(text);
}

Expected<fs::path> joinUnder(const fs::path& folder, std::string_view component) {
  auto safe = safePathComponent(component);
  if (!safe) return safe.error();
  return folder / *safe;
}

// Compares whole components, not characters: "/a/b" contains "/a/b/c" but not "/a/bc", which a
// plain string prefix test would accept.
bool isWithin(const fs::path& folder, const fs::path& path) {
  fs::path base = folder.lexically_normal();
  fs::path target = path.lexically_normal();
  auto b = base.begin();
  auto t = target.begin();
  for (; b != base.end(); ++b, ++t) {
    if (b->empty()) continue;  // trailing separator of a folder
    if (t == target.end() || *b != *t) return false;
  }
  return true;
}

Status ensureDirectory(const fs::path& folder, unsigned mode) {
  if (folder.empty()) return makeError("cannot create a folder with an empty path");
  // Grows one component at a time, so "/a/b" tries "/a" and then "/a/b". The mode applies only to
  // folders created here; existing ones keep theirs.
  fs::path current;
  for (const auto& part : folder) {
    current /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(current.c_str(), static_cast<mode_t>(mode)) == 0) continue;
    int err = errno;
    struct stat st {};
    // stat follows links, so a symlink to a folder is accepted. Anything else in the way is
    // reported as ENOTDIR, which says more than EEXIST.
    if (err == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return errnoError("cannot create folder " + current.string(), err == EEXIST ? ENOTDIR : err);
  }
  return okStatus();
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
  if (path.filename().empty()) return makeError("cannot write: no file name in path");
  fs::path folder = path.parent_path();
  // A bare name such as "a.txt" has no parent part; "." lets the folder sync at the end open the
  // current directory.
  if (folder.empty()) folder = ".";
  // Placed beside the target because rename cannot cross file systems.
  fs::path temp = folder / ("." + path.filename().string() + ".tmp-" + randomString(10));
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(mode)));
  if (fd.get() < 0) return errnoError("cannot create " + temp.string(), errno);
  Status st = writeAll(fd.get(), bytes);
  // open reduces the mode by the umask: 0666 under umask 022 would leave 0644, so the exact mode
  // is set here.
  if (st && ::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
    st = errnoError("cannot set mode of " + temp.string(), errno);
  }
  // Must come before the rename, or a crash could leave the new name pointing at incomplete data.
  if (st && ::fsync(fd.get()) != 0) st = errnoError("fsync failed for " + temp.string(), errno);
  if (::close(fd.release()) != 0 && st) st = errnoError("close failed", errno);
  if (st && ::rename(temp.c_str(), path.c_str()) != 0) {
    st = errnoError("cannot replace " + path.string(), errno);
  }
  // Whichever step failed, the target still has its old content and only the temporary file needs
  // removing.
  if (!st) {
    ::unlink(temp.c_str());
    return st;
  }
  syncFolder(folder);
  return okStatus();
}

Expected<std::string> readFile(const fs::path& path, std::size_t maxBytes) {
  // O_NONBLOCK: a FIFO in the file's place would otherwise wait for a writer; it is refused
  // below as not a regular file. Reads of regular files ignore the flag.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errnoError("cannot open " + path.string(), errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errnoError("cannot stat " + path.string(), errno);
  if (!S_ISREG(st.st_mode)) return Error{EINVAL, "not a regular file: " + path.string()};
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    return Error{EFBIG, "file too large: " + path.string()};
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errnoError("read failed for " + path.string(), errno);
    }
    if (n == 0) break;
    // Checked again because the file may grow after fstat: with a limit of 100 and 60 bytes held,
    // a chunk of 50 is refused.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      return Error{EFBIG, "file too large: " + path.string()};
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

Status removeFile(const fs::path& path) {
  // An absent file counts as success, so removing twice is harmless.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return okStatus();
  return errnoError("cannot remove " + path.string(), errno);
}

Status removeTree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);  // removes symlinks themselves, never their targets
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return Error{ec.value(), "cannot remove " + path.string() + ": " + ec.message()};
  }
  return okStatus();
}

Status renameFile(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return okStatus();
  return errnoError("cannot rename " + from.string() + " to " + to.string(), errno);
}

bool isRegularFile(const fs::path& path) {
  struct stat st {};
  // lstat looks at the link itself, so a symlink to a regular file gives false.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace ovra::platform
