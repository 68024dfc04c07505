// The app sandbox on Linux and the only sanctioned way to build file paths from outside
// input. Layout under the sandbox root:
//   Documents/  Library/Caches/  Library/Preferences/  tmp/
// Root: OVRA_SANDBOX_ROOT, else a root set with setSandboxRoot(), else
// $XDG_DATA_HOME/<bundle id>, else ~/.local/share/<bundle id>. Tests point it at a temp dir.
//
//   auto name = safePathComponent(messageId);            // refuses "../x", "a/b", "", ...
//   if (!name) return name.error();
//   auto file = joinUnder(Paths::caches() / "Chat", *name);
//   writeFileAtomically(*file, bytes);                   // temp + fsync + rename, no symlinks
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/Expected.h"

namespace ovra::platform {

class Paths {
 public:
  // The sandbox root (not created by this call).
  static std::filesystem::path sandboxRoot();
  // Overrides the root for this process (empty restores the default lookup).
  // OVRA_SANDBOX_ROOT in the environment still wins, so a test runner can isolate a run.
  static void setSandboxRoot(const std::filesystem::path& root);

  // Folders below the root. Each is created (mode 0700, parents too) on first use; a
  // failure to create is logged and the path is still returned.
  static std::filesystem::path documents();    // Documents
  static std::filesystem::path library();      // Library
  static std::filesystem::path caches();       // Library/Caches
  static std::filesystem::path preferences();  // Library/Preferences
  static std::filesystem::path tmp();          // tmp
};

// Longest accepted path component, in bytes.
inline constexpr std::size_t kMaxPathComponentBytes = 255;

// `text` when it is safe as one file name: refuses "", ".", "..", '/', '\\', NUL, ASCII
// control characters (0x01-0x1F, 0x7F), invalid UTF-8 and more than 255 bytes.
Expected<std::string> safePathComponent(std::string_view text);
// folder / component after safePathComponent(component). Never leaves folder.
Expected<std::filesystem::path> joinUnder(const std::filesystem::path& folder,
                                          std::string_view component);
// True when path is folder itself or lies below it, lexically (after normalising ".."),
// without touching the file system.
bool isWithin(const std::filesystem::path& folder, const std::filesystem::path& path);

// Creates folder and missing parents with mode (default 0700). Ok when it exists.
Status ensureDirectory(const std::filesystem::path& folder, unsigned mode = 0700);

// Writes bytes to path atomically: a temp file beside it (O_EXCL|O_NOFOLLOW, mode), fsync,
// rename over path, fsync of the folder. A symlink at path is replaced, never followed.
// The parent folder must exist. Readers see the old or the new content, never a mix.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           unsigned mode = 0600);
// Whole content of a regular file; refuses symlinks (O_NOFOLLOW) and files over maxBytes.
Expected<std::string> readFile(const std::filesystem::path& path,
                               std::size_t maxBytes = std::size_t{256} << 20);
// Removes a file or a symlink itself (never its target). Ok when nothing is there.
Status removeFile(const std::filesystem::path& path);
// Removes a folder tree; symlinks inside are removed, never followed. Ok when absent.
Status removeTree(const std::filesystem::path& path);
// Renames from -> to (same file system; replaces a file at to). Symlinks are moved as links.
Status renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
// True when path exists as a regular file (not following a symlink).
bool isRegularFile(const std::filesystem::path& path);

}  // namespace ovra::platform
