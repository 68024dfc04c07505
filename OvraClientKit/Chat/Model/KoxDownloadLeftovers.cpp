/*
 * Deletes half-fetched files by two tests, the shape of the name and the age of the last write.
 * sweepAtStart fixes the folder list and the cutoff time, then hands sweep to a worker, which goes
 * through the folders one by one with sweepFolder. The cutoff comes from a time taken at library
 * load, so it must be read through processStart and not from the clock at sweep time.
 */
#include "OvraClientKit/Chat/Model/KoxDownloadLeftovers.h"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageLoadingService.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Taken while the kit's library loads, before any download of the process can start.
const fs::file_time_type kKitLoadedAt = fs::file_time_type::clock::now();

bool isTempNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The HTTP client's file for a download while it arrives: ".<name>.part-XXXXXX".
bool isClientTempName(std::string_view name) {
  constexpr std::string_view kPart = ".part-";
  constexpr std::size_t kRandom = 6;
  // The shortest match has 14 characters: the dot, one character of name, six of the part mark and
  // six random ones, as in ".a.part-Xy12Z9". This check also keeps the substr offsets below from
  // wrapping around.
  if (name.size() < 2 + kPart.size() + kRandom || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - kRandom);
  for (char c : tail) {
    if (!isTempNameChar(c)) return false;
  }
  return name.substr(name.size() - kRandom - kPart.size(), kPart.size()) == kPart;
}

bool isLeftoverName(std::string_view name, bool downloadNames) {
  constexpr std::string_view kDownload = ".download";
  if (isClientTempName(name)) return true;
  // The strict comparison leaves a file named just ".download" alone, as it has no name before the
  // suffix.
  return downloadNames && name.size() > kDownload.size() && name.ends_with(kDownload);
}

std::size_t sweepFolder(const KoxDownloadLeftovers::Folder& folder, fs::file_time_type olderThan) {
  std::error_code ec;
  // symlink_status does not follow links, so a link standing where the folder should be is
  // skipped, as is a missing folder.
  if (!fs::is_directory(fs::symlink_status(folder.path, ec))) return 0;
  std::size_t removed = 0;
  // An error on opening or advancing ends this folder's sweep, and what was removed until then
  // still counts.
  for (fs::directory_iterator it(folder.path, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (!isLeftoverName(path.filename().string(), folder.downloadNames)) continue;
    std::error_code statEc;
    if (!fs::is_regular_file(fs::symlink_status(path, statEc))) continue;
    const fs::file_time_type written = fs::last_write_time(path, statEc);
    // A file whose time can't be read is kept, since its age is unknown.
    if (statEc || written >= olderThan) continue;
    if (fs::remove(path, statEc)) ++removed;
  }
  return removed;
}

}  // namespace

std::vector<KoxDownloadLeftovers::Folder> KoxDownloadLeftovers::folders() {
  const fs::path chat = platform::Paths::caches() / "Chat";
  return {
      {chat / "MyPic", true},
      {chat / "Video", true},
      {chat / "File", false},
      {platform::Paths::documents() / "File", false},
      {platform::media::ImageLoadingService::shared().diskDirectory(), false},
  };
}

std::size_t KoxDownloadLeftovers::sweep(const std::vector<Folder>& folders,
                                        fs::file_time_type olderThan) {
  std::size_t removed = 0;
  for (const Folder& folder : folders) removed += sweepFolder(folder, olderThan);
  return removed;
}

void KoxDownloadLeftovers::sweepAtStart() {
  // Both captures are evaluated on the calling thread, before the job is queued.
  platform::globalQueue().async([folders = folders(), olderThan = processStart() - kClockSlack] {
    const std::size_t removed = sweep(folders, olderThan);
    if (removed == 0) return;
    platform::Log::info("OvraClientKit", "removed " + std::to_string(removed) +
                                             " files of downloads cut short earlier");
  });
}

fs::file_time_type KoxDownloadLeftovers::processStart() { return kKitLoadedAt; }

}  // namespace ovra
