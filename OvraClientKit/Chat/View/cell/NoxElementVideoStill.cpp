/*
 * Finds a still for a video address in two stages: the stored picture is loaded on a worker, and
 * only when there is none is a frame fetched, badged and stored. Callers wait in a map keyed by
 * the stored path; the first one starts the work, later ones just join the list, and finish
 * answers them all. Every outcome has to end in finish, since an entry left behind would make
 * later callers for that path wait forever.
 */
#include "OvraClientKit/Chat/View/cell/NoxElementVideoStill.h"

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxRemoteVideoFrame.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxCellImageKey.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/ui/Image.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Waiting callers by stored path; main queue only.
std::map<std::string, std::vector<NoxElementVideoStill::Done>>& inFlight() {
  static std::map<std::string, std::vector<NoxElementVideoStill::Done>> reads;
  return reads;
}

bool isServiceAddress(const std::string& address) { return address.rfind("http", 0) == 0; }

void finish(const std::string& path, const platform::Image& still) {
  // The entry leaves the map before the callbacks run, so a callback that asks for the same
  // address again starts a new read and does not alter the list being walked. No entry, as after
  // resetForTesting, means nobody to answer.
  auto node = inFlight().extract(path);
  if (node.empty()) return;
  for (auto& done : node.mapped()) {
    if (done) done(still);
  }
}

// On a worker: the video's frame 0 with the play badge, stored at path.
platform::Image badgedElementStill(const platform::Image& still, const fs::path& path,
                                   const platform::Image& badge) {
  // Without a badge picture the plain frame is used, and stored as such.
  const platform::Image made = badge.isNull() ? still : kit::imageext::addImage2(badge, still);
  // A still that cannot be stored is made again next time; the element shows it meanwhile.
  if (platform::ensureDirectory(path.parent_path())) {
    if (auto encoded = platform::media::ImageEncoder::jpeg(made, 0.9)) {
      (void)platform::writeFileAtomically(path, *encoded);
    }
  }
  return made;
}

void fetch(const std::string& address, const std::string& path) {
  // Loaded here, before the work moves to a worker, and handed along by value.
  const platform::Image badge = kitUtils::kitImage("video_play_btn_bg");
  KoxRemoteVideoFrame::read(
      address,
      [path, badge](const platform::Image& still) {
        // No frame could be had: the waiting callers get a null picture and nothing is stored.
        if (still.isNull()) return finish(path, {});
        platform::asyncThenMain(
            platform::globalQueue(),
            [still, path, badge] { return badgedElementStill(still, path, badge); },
            [path](const platform::Image& made) { finish(path, made); }, platform::Image());
      },
      [path] { return inFlight().count(path) > 0; });
}

}  // namespace

std::string NoxElementVideoStill::storedPath(const std::string& address) {
  // A plain, case-sensitive prefix test, which "https" addresses pass too.
  if (!isServiceAddress(address)) return {};
  // The address holds separators and a query: its digest names the file.
  const std::string name = platform::sha256Hex(NoxCellImageKey::forAddress("", address));
  return (platform::Paths::caches() / "Chat" / "MyPic" / ("element-" + name + ".jpg")).string();
}

void NoxElementVideoStill::read(const std::string& address, Done done) {
  const std::string path = storedPath(address);
  if (path.empty()) {
    // Posted instead of called directly, so that done never runs inside read, even for a refused
    // address.
    platform::MainQueue::current().post([done = std::move(done)] {
      if (done) done(platform::Image());
    });
    return;
  }
  auto& waiting = inFlight()[path];
  // The caller is added before the count is tested: a count of 1 means it is the first and must
  // start the read. Three callers in a row cause one read and three answers.
  waiting.push_back(std::move(done));
  if (waiting.size() > 1) return;  // the read under way answers this caller too
  platform::asyncThenMain(
      platform::globalQueue(), [path] { return kit::imageext::storedPictureFrame(path); },
      [address, path](platform::Image stored) {
        // A stored still already has its badge, so it goes out as it is.
        if (!stored.isNull()) return finish(path, stored);
        fetch(address, path);
      },
      platform::Image());
}

std::size_t NoxElementVideoStill::readsInFlight() { return inFlight().size(); }

void NoxElementVideoStill::resetForTesting() { inFlight().clear(); }

}  // namespace ovra
