// What downloads cut short by an earlier run of the process (it crashed, or was killed, in the
// middle) left behind: every download goes to a file of its own beside its name first, and only
// a whole one takes the name. When the kit starts, its download folders are swept of such files
// last written before this process started, off the main queue; a download of this process and
// any finished media are never touched. Stateless; the facade sweeps once at start.
//
//   KoxDownloadLeftovers::sweepAtStart();
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

namespace ovra {

class KoxDownloadLeftovers {
 public:
  struct Folder {
    std::filesystem::path path;
    // "<name>.download" is the kit's halfway name here too: no finished file of this folder
    // ends so (the kit names them with their own extension). Elsewhere (the visitor's files,
    // named by the service) only the client's own temporary files count.
    bool downloadNames = false;
  };
  // A file written this long before the process started may still be one of its own: the
  // file system's clock runs a little behind the process's.
  static constexpr std::chrono::seconds kClockSlack{2};

  // The folders the kit downloads into: pictures, voices, videos, the visitor's files and the
  // picture cache.
  static std::vector<Folder> folders();
  // Removes the leftovers of folders last written before olderThan (regular files only, never
  // through a link); how many went. Any thread.
  static std::size_t sweep(const std::vector<Folder>& folders,
                           std::filesystem::file_time_type olderThan);
  // sweep(folders(), processStart() - kClockSlack) on a worker. Main queue.
  static void sweepAtStart();
  // When this process started (the kit was loaded).
  static std::filesystem::file_time_type processStart();
};

}  // namespace ovra
