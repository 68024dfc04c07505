/*
 * Builds paths under the app's cache directory, writes chat files there, and checks, copies,
 * removes and measures files by path. writeDataToFile() gets its target from filePathWithName(),
 * which goes through fileMainPath() to createPathWithChildPath(), so the folder is created on the
 * way to a write. Failures show in the return value as nullopt, an empty string, false or 0, so
 * callers have to check it. clearUserDefaults() stands apart and touches only stored settings.
 */
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

std::string sizeText(double kilobytes) {
  char buf[48];
  // The switch to MB comes at 1000 but the division is by 1024: 1000 gives "1000.0KB", 1001 gives
  // "1.0MB" and 2048 gives "2.0MB".
  if (kilobytes > 1000) {
    std::snprintf(buf, sizeof buf, "%.1fMB", kilobytes / 1024.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.1fKB", kilobytes);
  }
  return buf;
}

}  // namespace

std::string NoxFileTool::cacheDirectory() { return platform::Paths::caches().string(); }

std::optional<std::string> NoxFileTool::createPathWithChildPath(std::string_view child) {
  fs::path folder = platform::Paths::caches();
  std::string_view rest = child;
  // Takes one part at a time, so "Chat/File" adds "Chat" and then "File". A refused part ends the
  // walk before a folder is created, and an empty child yields the cache directory itself.
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    auto part = platform::safePathComponent(rest.substr(0, slash));
    if (!part) {
      KIT_DEBUG("create folder failed");
      return std::nullopt;
    }
    folder /= *part;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (!platform::ensureDirectory(folder)) {
    KIT_DEBUG("create folder failed");
    return std::nullopt;
  }
  return folder.string();
}

std::optional<std::string> NoxFileTool::fileMainPath() {
  return createPathWithChildPath("Chat/File");
}

std::optional<std::string> NoxFileTool::filePathWithName(std::string_view name,
                                                         std::string_view orgName,
                                                         std::string_view type) {
  std::string fileName(name);
  fileName.append("_").append(orgName).append(".").append(type);
  // name "7", orgName "notes" and type "txt" make "7_notes.txt". The joined name is checked as a
  // single path component before the folder is created.
  if (!platform::safePathComponent(fileName)) return std::nullopt;
  auto folder = fileMainPath();
  if (!folder) return std::nullopt;
  auto path = platform::joinUnder(*folder, fileName);
  if (!path) return std::nullopt;
  return path->string();
}

std::string NoxFileTool::writeDataToFile(std::string_view name, std::string_view fileName,
                                         std::string_view type, std::string_view data) {
  auto path = filePathWithName(name, fileName, type);
  // An empty string means nothing was written; on success the caller gets the full path.
  if (!path) return {};
  if (auto status = platform::writeFileAtomically(*path, data); !status) {
    platform::Log::warning("OvraClientKit", "file not written: " + status.error().message);
    return {};
  }
  return *path;
}

bool NoxFileTool::fileExistsAtPath(std::string_view path) {
  std::error_code ec;
  // symlink_status() looks at a link itself, so a link whose target is gone still counts as
  // existing. ec is read after the call has set it, and an error counts as not existing.
  return !path.empty() &&
         fs::symlink_status(fs::path(path), ec).type() != fs::file_type::not_found && !ec;
}

bool NoxFileTool::removeFileAtPath(std::string_view path) {
  if (!fileExistsAtPath(path)) return false;
  const fs::path target(path);
  std::error_code ec;
  // A link to a folder is not of type directory, so it goes to removeFile() and the tree it points
  // to is not walked.
  const bool folder = fs::symlink_status(target, ec).type() == fs::file_type::directory;
  const platform::Status removed =
      folder ? platform::removeTree(target) : platform::removeFile(target);
  return removed.ok();
}

bool NoxFileTool::copyFileAtPath(std::string_view fromPath, std::string_view toPath) {
  // An existing target is refused, so a copy never replaces a file found there.
  if (!fileExistsAtPath(fromPath) || toPath.empty() || fileExistsAtPath(toPath)) return false;
  std::error_code ec;
  // Folders are copied with their contents, and links are copied as links instead of being
  // followed.
  fs::copy(fs::path(fromPath), fs::path(toPath),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  return !ec;
}

double NoxFileTool::fileSizeWithPath(std::string_view path) {
  std::error_code ec;
  const fs::path file(path);
  // Folders, links and missing files count as 0. A regular file of 1536 bytes gives 1.5.
  if (fs::symlink_status(file, ec).type() != fs::file_type::regular) return 0;
  const auto bytes = fs::file_size(file, ec);
  return ec ? 0 : static_cast<double>(bytes) / 1024.0;
}

// A missing file reads "0.0KB", the same as an empty one.
std::string NoxFileTool::filesize(std::string_view path) {
  return sizeText(fileSizeWithPath(path));
}

std::string NoxFileTool::fileSizeWithInteger(std::uint64_t bytes) {
  return sizeText(static_cast<double>(bytes) / 1024.0);
}

void NoxFileTool::clearUserDefaults() {
  auto& defaults = platform::UserDefaults::standard();
  for (const std::string& key : defaults.keys()) {
    // Matches on the end of the key, whatever stands before it; other settings stay, apart from
    // the one fixed key removed after the loop.
    if (key.ends_with("unread") || key.ends_with("current")) (void)defaults.remove(key);
  }
  (void)defaults.remove("chatViewController");
}

}  // namespace ovra
