#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRemoteVideoFrame.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/video/MediaSource.h"
#include "platform/ui/Image.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

struct Waiter {
  std::weak_ptr<KoxMessageFrame> row;
  KoxRowStillReader::Done done;
};

// Where one row's still may be found, worked out on the main queue without touching disk.
struct StillPlaces {
  std::string key;        // shares reads of one still
  fs::path messageStill;  // Chat/MyPic/<message id>.jpg: badged, from an earlier fetch
  fs::path videoStill;    // Chat/VideoPic/<video name>.jpg (a service video's: its file key)
  fs::path video;         // Chat/Video/<video name>.mp4
  fs::path localVideo;    // the video at the row's own local address, when not the one above
  fs::path picture;       // a local picture the row was given as its still
  std::string remote;     // the service's address of the video, when it has one
};

struct Found {
  platform::Image still;
  KoxRowStillReader::Kind kind = KoxRowStillReader::Kind::Frame;
};

std::map<std::string, std::vector<Waiter>>& inFlight() {
  static std::map<std::string, std::vector<Waiter>> reads;  // main queue only
  return reads;
}

bool isRemote(const std::string& path) { return path.rfind("http", 0) == 0; }

// The file a local address names: a path, or a file:// URL (an agent's video a host hands
// over); "" for a service address or one that names no local file.
fs::path localFile(const std::string& address) {
  if (address.empty() || isRemote(address)) return {};
  auto source = platform::media::MediaSource::fromPathOrUrl(address);
  if (!source) return {};
  return fs::path(source->path()).lexically_normal();
}

std::optional<StillPlaces> placesOf(const KoxMessageModel& model) {
  StillPlaces places;
  const fs::path caches = platform::Paths::caches();
  const std::string& messageId = model.message->messageId;
  // A still stored under the message id belongs to a service video only.
  if (!kitUtils::isBlankString(messageId) && isRemote(model.mediaPath)) {
    if (auto id = platform::safePathComponent(messageId + ".jpg")) {
      places.messageStill = caches / "Chat" / "MyPic" / *id;
    }
  }
  const std::string source = !model.mediaPath.empty() ? model.mediaPath : model.urlPath;
  // A service address names its route, not the video ("…/message/file?…"): what is kept of
  // such a video is the visitor's own, under the service's file key.
  const std::string stem = isRemote(source) ? NoxRowMediaFiles::sentName(model.message->fileKey)
                                            : NoxMediaPaths::stemOfUrl(source);
  if (auto still = platform::safePathComponent(stem + ".jpg")) {
    places.videoStill = caches / "Chat" / "VideoPic" / *still;
    places.video = caches / "Chat" / "Video" / (stem + ".mp4");
  }
  const fs::path ownVideo = localFile(model.mediaPath);
  if (!ownVideo.empty() && ownVideo != places.video.lexically_normal()) {
    places.localVideo = ownVideo;
  }
  // A local urlPath is the row's thumbnail, unless it names the video itself.
  if (fs::path picture = localFile(model.urlPath); !picture.empty() && picture != ownVideo) {
    places.picture = std::move(picture);
  }
  if (isRemote(model.urlPath)) {
    places.remote = model.urlPath;
  } else if (isRemote(model.mediaPath)) {
    places.remote = model.mediaPath;
  }
  if (places.messageStill.empty() && places.videoStill.empty() && places.picture.empty() &&
      places.localVideo.empty()) {
    return std::nullopt;
  }
  places.key = places.messageStill.string() + "|" + places.videoStill.string() + "|" +
               places.picture.string() + "|" + places.localVideo.string();
  return places;
}

// On a worker: what is stored for the row, else the stored video's first frame.
Found findStored(const StillPlaces& places) {
  using Kind = KoxRowStillReader::Kind;
  if (platform::Image picture = kit::imageext::storedPictureFrame(places.picture);
      !picture.isNull()) {
    return {picture, Kind::Frame};
  }
  if (platform::Image stored = kit::imageext::storedPictureFrame(places.messageStill);
      !stored.isNull()) {
    return {stored, Kind::Badged};
  }
  if (platform::Image stored = kit::imageext::storedPictureFrame(places.videoStill);
      !stored.isNull()) {
    return {stored, Kind::Stored};
  }
  for (const fs::path& video : {places.video, places.localVideo}) {
    if (video.empty() || !platform::isRegularFile(video)) continue;
    const auto frame =
        kit::imageext::videoFirstFrame(platform::media::MediaSource::file(video.string()));
    if (!frame.isNull()) return {frame, Kind::Frame};
  }
  return {};
}

// On a worker: a service video's frame 0 with the play badge, stored under the row's still
// name.
Found badgedRowStill(const platform::Image& frame, const StillPlaces& places,
                     const platform::Image& badge) {
  const platform::Image made = badge.isNull() ? frame : kit::imageext::addImage2(badge, frame);
  if (!places.messageStill.empty() &&
      platform::ensureDirectory(places.messageStill.parent_path())) {
    // A still that cannot be stored is made again next time; the row shows it meanwhile.
    if (auto encoded = platform::media::ImageEncoder::jpeg(made, 0.9)) {
      (void)platform::writeFileAtomically(places.messageStill, *encoded);
    }
  }
  return {made, KoxRowStillReader::Kind::Badged};
}

void finish(const std::string& key, const Found& found) {
  auto node = inFlight().extract(key);
  if (node.empty()) return;
  for (Waiter& waiter : node.mapped()) {
    auto row = waiter.row.lock();
    if (!row || !row->model()) continue;
    const QSize pixels = found.still.isNull() ? QSize() : found.still.uprightPixels().size();
    KoxMessageModel& model = *row->model();
    if (!pixels.isEmpty() &&
        (model.stillWidth != pixels.width() || model.stillHeight != pixels.height())) {
      model.stillWidth = pixels.width();
      model.stillHeight = pixels.height();
      row->setModel(row->model());
    }
    if (waiter.done) waiter.done(row, found.still, found.kind);
  }
}

void fetch(const StillPlaces& places) {
  const platform::Image badge = kitUtils::kitImage("video_play_btn_bg");
  KoxRemoteVideoFrame::read(places.remote, [places, badge](const platform::Image& frame) {
    if (frame.isNull()) return finish(places.key, {});
    platform::asyncThenMain(
        platform::globalQueue(),
        [frame, places, badge] { return badgedRowStill(frame, places, badge); },
        [key = places.key](const Found& found) { finish(key, found); }, Found{});
  });
}

}  // namespace

void KoxRowStillReader::readStill(const std::shared_ptr<KoxMessageFrame>& row, Done done) {
  if (!row || !row->model() || !row->model()->message) return;
  const auto places = placesOf(*row->model());
  if (!places) {
    if (done) done(row, platform::Image(), Kind::Frame);
    return;
  }
  auto& waiting = inFlight()[places->key];
  waiting.push_back({row, std::move(done)});
  if (waiting.size() > 1) return;  // the read under way answers this row too
  platform::asyncThenMain(
      platform::globalQueue(), [places = *places] { return findStored(places); },
      [places = *places](Found found) {
        if (!found.still.isNull() || places.remote.empty()) return finish(places.key, found);
        fetch(places);
      },
      Found{});
}

std::size_t KoxRowStillReader::readsInFlight() { return inFlight().size(); }

void KoxRowStillReader::resetForTesting() { inFlight().clear(); }

}  // namespace ovra
