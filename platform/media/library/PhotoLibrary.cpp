/*
 * Keeps an album as media files in an Assets folder and an index that lives both on disk and in
 * memory. A change passes an authorisation check on the calling thread, then runs on one serial
 * queue, where it copies the index, edits the copy and commits it, disk first and memory second. A
 * file is in place before the index names it and is deleted only after the index has dropped it.
 * Listings copy from the in-memory index under a mutex, without waiting for queued changes.
 * Requests for contents look the asset up the same way, then read its file outside that lock.
 */
#include "platform/media/library/PhotoLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/MediaFileIo.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/image/ImageFormat.h"
#include "platform/media/image/ImageSource.h"
#include "platform/media/image/Thumbnailer.h"
#include "platform/media/library/PhotoLibraryIndex.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/VideoFrameReader.h"

namespace ovra::platform::media {

namespace fs = std::filesystem;

namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Every format has its own case; the generic type at the end is left for Unknown, which addImage
// refuses before it gets here.
std::string_view typeIdentifier(ImageFormat format) {
  switch (format) {
    case ImageFormat::JPEG:
      return "public.jpeg";
    case ImageFormat::PNG:
      return "public.png";
    case ImageFormat::GIF:
      return "com.compuserve.gif";
    case ImageFormat::WebP:
      return "org.webmproject.webp";
    case ImageFormat::HEIF:
      return "public.heic";
    case ImageFormat::TIFF:
      return "public.tiff";
    case ImageFormat::BMP:
      return "com.microsoft.bmp";
    case ImageFormat::ICO:
      return "com.microsoft.ico";
    case ImageFormat::ICNS:
      return "com.apple.icns";
    case ImageFormat::JPEG2000:
      return "public.jpeg-2000";
    case ImageFormat::Unknown:
      break;
  }
  return "public.image";
}

// True for the orientations that involve a quarter turn, where displayed width and height are the
// stored ones swapped.
bool turnsSideways(ImageOrientation o) {
  return o == ImageOrientation::Left || o == ImageOrientation::Right ||
         o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
}

// Only an explicit Denied or Restricted refuses; any other status lets the change go ahead.
MediaStatus authorised() {
  const auto status = MediaAuthorization::shared().status(MediaType::PhotoLibrary);
  if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
    return mediaError(MediaErrorKind::Denied, "photo album not authorised");
  }
  return {};
}

// Copies from to a new file to (never replacing one), flushed to disk.
MediaStatus copyFile(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return mediaError(MediaErrorKind::NotFound, "no such video file");
  // O_EXCL makes an existing target an error instead of overwriting it, and mode 0600 keeps the
  // file to its owner.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return mediaError(MediaErrorKind::Io, "album file not created");
  }
  std::array<char, 1 << 16> buffer{};
  bool ok = true;
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and leaves ok true; a negative count is a read error. An
    // interrupted read was already retried above.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A write may take only part of the buffer: of 65536 bytes read, a first write of 40000 leaves
    // 25536 for the next round. A write of zero counts as failure, so the loop cannot spin.
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) done += w;
    }
  }
  // Flushes before the caller renames the file, so the final name is not given to data that is
  // still only in the cache.
  ok = ok && ::fsync(out) == 0;
  ::close(in);
  // The close stands first in the expression so that it runs even after a failure; its own error
  // also fails the copy.
  ok = ::close(out) == 0 && ok;
  // The partial file is removed here, so callers have nothing to clean up when the copy fails.
  if (!ok) {
    (void)removeFile(to);
    return mediaError(MediaErrorKind::Io, "video not copied into the album");
  }
  return {};
}

// An ISO media file whose major brand is QuickTime's is stored as .mov, any other as .mp4.
bool hasQuickTimeBrand(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<char, 12> head{};
  // A file shorter than 12 bytes counts as not QuickTime.
  if (!in.read(head.data(), head.size())) return false;
  // An ISO media file opens with a four-byte box size, then the box type "ftyp", then the major
  // brand. QuickTime's brand is "qt" padded with two spaces, so the comparison starts at byte 4
  // and covers 8 bytes.
  return std::string_view(head.data() + 4, 8) == "ftypqt  ";
}

// The video's probe when the album takes it.
MediaExpected<MediaAsset> compatibleVideo(const fs::path& file) {
  // Shared by addVideo and checkVideoCompatible, so the check offered to callers and the one made
  // on saving cannot drift apart.
  auto asset = MediaAsset::probe(MediaSource::file(file.string()));
  if (!asset) return asset.error();
  // A substring search, so a format name that lists several containers passes when mp4 is among
  // them.
  if (asset->formatName().find("mp4") == std::string::npos) {
    return mediaError(MediaErrorKind::Unsupported, "video container not taken by the album");
  }
  const MediaTrack* video = asset->firstVideoTrack();
  if (!video || (video->codec != "h264" && video->codec != "hevc")) {
    return mediaError(MediaErrorKind::Unsupported, "video codec not taken by the album");
  }
  // Each audio track must be AAC, and a video without audio passes because the loop has nothing to
  // refuse. Of the video tracks, only the first is checked.
  for (const MediaTrack& audio : asset->tracks(MediaTrackKind::Audio)) {
    if (audio.codec != "aac") {
      return mediaError(MediaErrorKind::Unsupported, "audio codec not taken by the album");
    }
  }
  return asset;
}

}  // namespace

// Queued work holds this through a shared_ptr, so a change already queued can finish after the
// PhotoLibrary object is gone. The mutex guards index; the paths are set in the constructor.
struct PhotoLibrary::State {
  fs::path root;
  fs::path assetsDir;
  fs::path indexFile;
  mutable std::mutex mutex;
  PhotoLibraryIndex index;

  // Returns a copy so that a change can be prepared without holding the lock.
  PhotoLibraryIndex snapshot() const {
    std::lock_guard lock(mutex);
    return index;
  }
  // Writes next to disk, then makes it the index. Called on the queue only.
  MediaStatus commit(PhotoLibraryIndex next) {
    // Saving happens outside the lock, so listings do not wait for the disk, and a failed save
    // leaves the index in memory as it was. Nothing locks the span from snapshot to commit: two
    // changes running at once would lose one, which the serial queue prevents.
    if (auto saved = next.save(indexFile); !saved) return saved;
    std::lock_guard lock(mutex);
    index = std::move(next);
    return {};
  }
  fs::path pathOf(const PhotoAsset& asset) const { return assetsDir / asset.fileName; }

  MediaExpected<PhotoAsset> addImage(const std::string& bytes,
                                     const std::optional<std::string>& albumTitle);
  MediaExpected<PhotoAsset> addVideo(const fs::path& file,
                                     const std::optional<std::string>& albumTitle);
  // Stores a new asset whose file is already in place; removes the file on failure.
  MediaExpected<PhotoAsset> record(PhotoAsset asset, const std::optional<std::string>& title);
};

MediaExpected<PhotoAsset> PhotoLibrary::State::addImage(
    const std::string& bytes, const std::optional<std::string>& albumTitle) {
  // The size limit comes first, before any work is spent on recognising or parsing the bytes.
  if (static_cast<std::int64_t>(bytes.size()) > MediaLimits::kMaxImageFileBytes) {
    return mediaError(MediaErrorKind::TooLarge, "photo too large");
  }
  const ImageFormat format = sniffImageFormat(bytes);
  if (format == ImageFormat::Unknown) return mediaError(MediaErrorKind::Unsupported, "not a photo");
  auto source = ImageSource::fromData(bytes);
  if (!source) return source.error();
  const ImageInfo& info = source->info();

  PhotoAsset asset;
  asset.localIdentifier = makeUuid();
  asset.mediaType = PhotoMediaType::Image;
  // No dot is added here, so preferredExtension has to supply it. The fresh UUID keeps file names
  // from colliding.
  asset.fileName = asset.localIdentifier + std::string(preferredExtension(format));
  asset.uniformTypeIdentifier = typeIdentifier(format);
  // The index stores the size as displayed: 4032x3024 pixels with orientation Right are recorded
  // as 3024x4032.
  const bool sideways = turnsSideways(info.orientation);
  asset.pixelWidth = sideways ? info.pixelHeight : info.pixelWidth;
  asset.pixelHeight = sideways ? info.pixelWidth : info.pixelHeight;
  // The constructor creates only the root, so each save makes sure that the Assets folder exists.
  if (auto made = ensureDirectory(assetsDir); !made) {
    return mediaError(MediaErrorKind::Io, "album folder not created");
  }
  if (auto written = writeMediaFileAtomically(pathOf(asset), bytes); !written) {
    return written.error();
  }
  return record(std::move(asset), albumTitle);
}

MediaExpected<PhotoAsset> PhotoLibrary::State::addVideo(
    const fs::path& file, const std::optional<std::string>& albumTitle) {
  auto probe = compatibleVideo(file);
  if (!probe) return probe.error();
  const bool quickTime = hasQuickTimeBrand(file);

  PhotoAsset asset;
  asset.localIdentifier = makeUuid();
  asset.mediaType = PhotoMediaType::Video;
  asset.fileName = asset.localIdentifier + (quickTime ? ".mov" : ".mp4");
  asset.uniformTypeIdentifier = quickTime ? "com.apple.quicktime-movie" : "public.mpeg-4";
  // compatibleVideo has already refused files without a video track, so the pointer is not null
  // here.
  const QSize size = probe->firstVideoTrack()->displaySize();
  asset.pixelWidth = size.width();
  asset.pixelHeight = size.height();
  asset.duration = probe->duration();
  if (auto made = ensureDirectory(assetsDir); !made) {
    return mediaError(MediaErrorKind::Io, "album folder not created");
  }
  // The copy grows under a hidden name such as .<UUID>.mov.part in the same folder. The rename
  // then stays within one directory, and the final name never shows a half-copied video.
  const fs::path part = assetsDir / ("." + asset.fileName + ".part");
  if (auto copied = copyFile(file, part); !copied) return copied.error();
  if (!renameFile(part, pathOf(asset))) {
    (void)removeFile(part);
    return mediaError(MediaErrorKind::Io, "video not stored in the album");
  }
  return record(std::move(asset), albumTitle);
}

// Last step of both addImage and addVideo. The asset and its place in an album go into one commit,
// so either both are stored or neither is.
MediaExpected<PhotoAsset> PhotoLibrary::State::record(PhotoAsset asset,
                                                      const std::optional<std::string>& title) {
  asset.creationDate = nowMs();
  asset.modificationDate = asset.creationDate;
  PhotoLibraryIndex next = snapshot();
  next.assets.push_back(asset);
  if (title) {
    // The pointer leads into next.albums. For a new album it is taken after the push_back, which
    // may move the vector's elements, and it is not used once next has been moved into commit.
    PhotoAlbum* album = next.album(*title);
    if (!album) {
      next.albums.push_back(PhotoAlbum{makeUuid(), *title, {}});
      album = &next.albums.back();
    }
    // The identifier was made for this save, so there is no need to look for a duplicate.
    album->assetIdentifiers.push_back(asset.localIdentifier);
  }
  // Without an index entry nothing would lead to the file any more, so it is deleted along with
  // the failed save.
  if (auto saved = commit(std::move(next)); !saved) {
    (void)removeFile(pathOf(asset));
    return saved.error();
  }
  return asset;
}

PhotoLibrary& PhotoLibrary::shared() {
  // A function-local static is initialised once, on first use, even when several threads arrive
  // together.
  static PhotoLibrary library(Paths::library() / "PhotoLibrary");
  return library;
}

PhotoLibrary::PhotoLibrary(fs::path root)
    : state_(std::make_shared<State>()), queue_(makeSerialQueue("ovra.media.photolibrary")) {
  state_->root = std::move(root);
  state_->assetsDir = state_->root / "Assets";
  state_->indexFile = state_->root / "index.json";
  // A missing root is only logged: construction goes on, and later saves report their own errors.
  if (auto made = ensureDirectory(state_->root); !made) {
    Log::warning("PhotoLibrary", "album folder not created");
  }
  // Written without the mutex, since no work is queued yet and no other thread can have the
  // object.
  state_->index = PhotoLibraryIndex::load(state_->indexFile);
}

PhotoLibrary::~PhotoLibrary() = default;

const fs::path& PhotoLibrary::root() const { return state_->root; }

namespace {

// Completes on the main queue with an error, as the worker path would.
template <class Completion>
void failLater(Completion completion, MediaError error) {
  // An empty completion is dropped; calling an empty std::function would throw.
  if (!completion) return;
  // Posted even though the error is already known, so a caller is not called back from inside its
  // own call.
  MainQueue::current().post(
      [completion = std::move(completion), error = std::move(error)] { completion(error); });
}

// A change of the album: refused without authorisation, else work on the library's queue
// and completion on the main queue.
template <class Work, class Completion>
void change(DispatchQueue& queue, Work work, Completion completion) {
  // Checked once, when the change is requested; work already queued is not checked again when its
  // turn comes.
  if (auto allowed = authorised(); !allowed) {
    return failLater(std::move(completion), allowed.error());
  }
  asyncThenMain(queue, std::move(work), std::move(completion));
}

}  // namespace

void PhotoLibrary::saveImage(std::string bytes, std::optional<std::string> albumTitle,
                             Completion<PhotoAsset> completion) {
  // The work captures the shared state and not this, and owns its bytes and title, since it runs
  // after saveImage has returned.
  change(
      *queue_,
      [state = state_, bytes = std::move(bytes), title = std::move(albumTitle)] {
        return state->addImage(bytes, title);
      },
      std::move(completion));
}

void PhotoLibrary::saveVideo(fs::path file, std::optional<std::string> albumTitle,
                             Completion<PhotoAsset> completion) {
  change(
      *queue_,
      [state = state_, file = std::move(file), title = std::move(albumTitle)] {
        return state->addVideo(file, title);
      },
      std::move(completion));
}

void PhotoLibrary::createAlbum(std::string title, Completion<PhotoAlbum> completion) {
  change(
      *queue_,
      [state = state_, title = std::move(title)]() -> MediaExpected<PhotoAlbum> {
        PhotoLibraryIndex next = state->snapshot();
        next.albums.push_back(PhotoAlbum{makeUuid(), title, {}});
        // Copied out before next is moved into commit, because the completion needs the new album
        // with its identifier.
        PhotoAlbum album = next.albums.back();
        if (auto saved = state->commit(std::move(next)); !saved) return saved.error();
        return album;
      },
      std::move(completion));
}

void PhotoLibrary::addAssets(std::string albumId, std::vector<std::string> assetIds,
                             StatusCompletion completion) {
  change(
      *queue_,
      [state = state_, albumId = std::move(albumId), ids = std::move(assetIds)]() -> MediaStatus {
        // All edits go to this copy, so a return in the middle of the loop discards the assets
        // already appended and the album stays as it was.
        PhotoLibraryIndex next = state->snapshot();
        PhotoAlbum* album = next.albumById(albumId);
        if (!album) return mediaError(MediaErrorKind::NotFound, "no such album");
        for (const std::string& id : ids) {
          if (!next.asset(id)) return mediaError(MediaErrorKind::NotFound, "no such asset");
          auto& list = album->assetIdentifiers;
          // Also catches repeats within the request: an album holding A, given A, B, B, ends as A,
          // B.
          if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
        }
        return state->commit(std::move(next));
      },
      std::move(completion));
}

void PhotoLibrary::deleteAssets(std::vector<std::string> assetIds, StatusCompletion completion) {
  change(
      *queue_,
      [state = state_, ids = std::move(assetIds)]() -> MediaStatus {
        PhotoLibraryIndex next = state->snapshot();
        std::vector<fs::path> files;
        // Every identifier is resolved before anything is erased, so one unknown asset refuses the
        // whole request. The paths are collected now because the entries that name the files are
        // about to go.
        for (const std::string& id : ids) {
          const PhotoAsset* asset = next.asset(id);
          if (!asset) return mediaError(MediaErrorKind::NotFound, "no such asset");
          files.push_back(state->pathOf(*asset));
        }
        auto listed = [&ids](const std::string& id) {
          return std::find(ids.begin(), ids.end(), id) != ids.end();
        };
        std::erase_if(next.assets, [&](const PhotoAsset& a) { return listed(a.localIdentifier); });
        for (PhotoAlbum& album : next.albums) std::erase_if(album.assetIdentifiers, listed);
        // If saving fails, no file has been touched yet and the old index, in memory as well,
        // still matches the folder.
        if (auto saved = state->commit(std::move(next)); !saved) return saved;
        // The index no longer names them: a file left by a failed removal is only unused.
        for (const fs::path& file : files) {
          if (!removeFile(file)) Log::warning("PhotoLibrary", "album file not removed");
        }
        return {};
      },
      std::move(completion));
}

std::vector<PhotoAsset> PhotoLibrary::assets(PhotoMediaType type, bool ascending) const {
  std::vector<PhotoAsset> out;
  {
    // The lock covers only the copying; sorting works on the private list after it is released.
    std::lock_guard lock(state_->mutex);
    for (const PhotoAsset& a : state_->index.assets) {
      if (type == PhotoMediaType::Unknown || a.mediaType == type) out.push_back(a);
    }
  }
  // Both directions compare strictly and the sort is stable, so two assets dated 1000 keep their
  // index order whether ascending or descending. Sorting ascending and reversing would turn such
  // ties around.
  std::stable_sort(out.begin(), out.end(), [ascending](const PhotoAsset& a, const PhotoAsset& b) {
    return ascending ? a.modificationDate < b.modificationDate
                     : a.modificationDate > b.modificationDate;
  });
  return out;
}

// Hands out a copy, because a pointer into the index would dangle once the lock is released and a
// commit replaces it.
std::optional<PhotoAsset> PhotoLibrary::asset(const std::string& id) const {
  std::lock_guard lock(state_->mutex);
  if (const PhotoAsset* a = state_->index.asset(id)) return *a;
  return std::nullopt;
}

std::vector<PhotoAlbum> PhotoLibrary::albums() const {
  std::lock_guard lock(state_->mutex);
  return state_->index.albums;
}

std::optional<PhotoAlbum> PhotoLibrary::albumWithTitle(const std::string& title) const {
  std::lock_guard lock(state_->mutex);
  if (const PhotoAlbum* album = state_->index.album(title)) return *album;
  return std::nullopt;
}

// Keeps the album's order and skips identifiers that have no asset. An unknown album gives an
// empty list, just like an empty one. One lock spans both lookups, so they see the same index.
std::vector<PhotoAsset> PhotoLibrary::assetsInAlbum(const std::string& albumId) const {
  std::lock_guard lock(state_->mutex);
  std::vector<PhotoAsset> out;
  if (const PhotoAlbum* album = state_->index.albumById(albumId)) {
    for (const std::string& id : album->assetIdentifiers) {
      if (const PhotoAsset* a = state_->index.asset(id)) out.push_back(*a);
    }
  }
  return out;
}

void PhotoLibrary::requestImageData(const std::string& id, Completion<PhotoAssetData> completion) {
  auto found = asset(id);
  if (!found)
    return failLater(std::move(completion), mediaError(MediaErrorKind::NotFound, "no such asset"));
  if (found->mediaType != PhotoMediaType::Image) {
    return failLater(std::move(completion), mediaError(MediaErrorKind::Unsupported, "not a photo"));
  }
  // Runs on the global queue so that reading a large photo does not hold up changes. The path and
  // type are copied beforehand, so an asset deleted in the meantime shows up as a read error.
  asyncThenMain(
      globalQueue(),
      [path = state_->pathOf(*found),
       type = found->uniformTypeIdentifier]() -> MediaExpected<PhotoAssetData> {
        auto bytes = readMediaFile(path, MediaLimits::kMaxImageFileBytes);
        if (!bytes) return bytes.error();
        PhotoAssetData data;
        data.uniformTypeIdentifier = type;
        // Bytes that cannot be opened as an image are still delivered, with orientation Up. This
        // must come before the move below, which empties the buffer.
        if (auto source = ImageSource::fromData(*bytes)) data.orientation = source->orientation();
        data.bytes = std::move(*bytes);
        return data;
      },
      std::move(completion));
}

void PhotoLibrary::requestThumbnail(const std::string& id, int maxPixelSize, double scale,
                                    Completion<Image> completion) {
  auto found = asset(id);
  if (!found)
    return failLater(std::move(completion), mediaError(MediaErrorKind::NotFound, "no such asset"));
  const fs::path path = state_->pathOf(*found);
  // Photos are handed over with their completion; everything below is for videos.
  if (found->mediaType == PhotoMediaType::Image) {
    Thumbnailer::shared().thumbnailOfFile(path, maxPixelSize, scale, std::move(completion));
    return;
  }
  FrameOptions options;
  options.applyTransform = true;
  // A square box bounds the longer side, whichever it is, once the transform has been applied.
  options.maximumSize = QSize(maxPixelSize, maxPixelSize);
  // Completes from the job's last report, so nothing of it is left when the caller hears.
  struct Pending {
    Completion<Image> completion;
    // The answer if the job ends without reporting a frame, so the caller still gets an error and
    // not silence.
    MediaExpected<Image> result = mediaError(MediaErrorKind::Corrupt, "video without frames");
  };
  auto pending = std::make_shared<Pending>(Pending{std::move(completion)});
  // Asks for one frame, at time zero. The first callback stores its image or error, and the
  // closing one passes it on, so completion runs once.
  VideoFrameReader::generateFrames(
      MediaSource::file(path.string()), {0.0}, options,
      [pending, scale](double, MediaExpected<VideoFrame> frame) {
        if (frame) {
          pending->result = frame->toImage(scale);
        } else {
          pending->result = frame.error();
        }
      },
      [pending] {
        if (pending->completion) pending->completion(std::move(pending->result));
      });
}

// Answers from the index alone: it does not check that the file is still there, and a later
// deleteAssets removes it from under the returned path.
MediaExpected<fs::path> PhotoLibrary::videoFile(const std::string& id) const {
  auto found = asset(id);
  if (!found) return mediaError(MediaErrorKind::NotFound, "no such asset");
  if (found->mediaType != PhotoMediaType::Video) {
    return mediaError(MediaErrorKind::Unsupported, "not a video");
  }
  return state_->pathOf(*found);
}

// Runs on the calling thread and needs no authorisation. A pass is not remembered; saveVideo
// probes the file again.
MediaStatus PhotoLibrary::checkVideoCompatible(const fs::path& file) {
  auto video = compatibleVideo(file);
  if (!video) return video.error();
  return {};
}

}  // namespace ovra::platform::media
