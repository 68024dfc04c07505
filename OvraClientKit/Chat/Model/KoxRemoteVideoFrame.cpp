/*
 * Gets the first frame of a remote video, trying the cheapest download first. The head of the file
 * is fetched and decoded; if that gives no frame and more of the file exists, its last bytes are
 * laid at their true offset in a file of full size and decoding is tried again. A failure there
 * leads to a download of the whole video, within the media limit. Each path ends in finish, which
 * removes the temporary files and hands over the frame, null when there was none. The pending
 * callbacks share ownership of the read, which keeps it alive between steps.
 */
#include "OvraClientKit/Chat/Model/KoxRemoteVideoFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/video/MediaSource.h"
#include "platform/net/Http.h"
#include "platform/ui/Image.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// "bytes <first>-<last>/<total>" of a 206 reply; nullopt when absent or not of that form.
struct ReplyRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};

std::optional<ReplyRange> replyRange(const platform::HttpResponse& reply) {
  const auto header = reply.header("Content-Range");
  if (!header) return std::nullopt;
  ReplyRange r;
  unsigned long long first = 0, last = 0, total = 0;
  if (std::sscanf(header->c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) != 3) {
    return std::nullopt;
  }
  r.first = first;
  r.last = last;
  r.total = total;
  // Both ends are inclusive: "bytes 0-499/500" is a complete file, while a last of 500 would lie
  // outside it.
  if (r.last < r.first || r.last >= r.total) return std::nullopt;
  return r;
}

platform::Image firstFrameOfFile(const fs::path& file) {
  return kit::imageext::videoFirstFrame(platform::media::MediaSource::file(file.string()));
}

// On a worker: tail's bytes placed at offset in head, which grows (sparsely) to total.
bool layIndexOver(const fs::path& head, const fs::path& tail, std::uint64_t offset,
                  std::uint64_t total) {
  std::error_code ec;
  // Growing the file first gives the decoder the real length; the gap between head and tail reads
  // as zeros.
  fs::resize_file(head, total, ec);
  if (ec) return false;
  std::ifstream in(tail, std::ios::binary);
  // Opening for input as well as output keeps the existing contents; output alone would truncate
  // the head.
  std::fstream out(head, std::ios::in | std::ios::out | std::ios::binary);
  if (!in || !out) return false;
  out.seekp(static_cast<std::streamoff>(offset));
  // Inserting an empty buffer sets the fail bit, so an empty tail is reported as a failure.
  out << in.rdbuf();
  return static_cast<bool>(out);
}

// One read, step by step: the HTTP parts on the main queue, the files and FFmpeg on workers.
class RemoteFrameRead : public std::enable_shared_from_this<RemoteFrameRead> {
 public:
  RemoteFrameRead(std::string url, KoxRemoteVideoFrame::Done done, std::function<bool()> wanted)
      : url_(std::move(url)), done_(std::move(done)), wanted_(std::move(wanted)) {
    const fs::path folder = platform::Paths::tmp() / "VideoStills";
    const std::string stem = platform::randomString(16);
    // The paths stay empty when the folder can't be made, which start takes as the sign to give
    // up.
    if (platform::ensureDirectory(folder)) {
      head_ = folder / (stem + ".mp4");
      tail_ = folder / (stem + ".index");
    }
  }

  void start() {
    // Here done runs before read returns, so a caller must be ready for an immediate answer.
    if (head_.empty()) return finish({});
    // Up to the media limit: a service that ignores the range answers with the whole video,
    // which then is the file the frame is read from.
    platform::HttpRequest request = this->request(KoxRowLimits::kMaxMediaBytes);
    // The end of a range is inclusive, hence the minus one: a head of 1000 bytes is "bytes=0-999".
    request.headers = {{"Range", "bytes=0-" + std::to_string(KoxRemoteVideoFrame::kHeadBytes - 1)}};
    auto self = shared_from_this();
    platform::HttpClient::shared().download(
        std::move(request), head_, [self](const platform::HttpResponse& r) { self->headCame(r); });
  }

 private:
  platform::HttpRequest request(std::size_t maxBytes) const {
    return KoxMediaFetch::request(url_, maxBytes);
  }

  void headCame(const platform::HttpResponse& reply) {
    if (!reply.ok() || reply.downloadedBytes == 0) return finish({});
    const auto range = reply.status == 206 ? replyRange(reply) : std::nullopt;
    // With "bytes 0-999/5000", 1000 is below 5000 and a tail is left to fetch; a reply without a
    // range, such as a plain 200, leaves nothing more to try.
    const bool more = range && range->first == 0 && range->last + 1 < range->total;
    if (range) total_ = range->total;
    headBytes_ = reply.downloadedBytes;
    afterFrame(head_, [self = shared_from_this(), more] {
      if (more) {
        self->fetchIndex();
      } else {
        self->finish({});
      }
    });
  }

  bool stillWanted() const { return !wanted_ || wanted_(); }

  void fetchIndex() {
    if (!stillWanted()) return finish({});
    // Asking for no more than what follows the head avoids fetching bytes twice: 5000 in total
    // with 1000 held gives at most 4000.
    const std::uint64_t wanted =
        std::min<std::uint64_t>(total_ - headBytes_, KoxRemoteVideoFrame::kMaxIndexBytes);
    platform::HttpRequest r = request(static_cast<std::size_t>(wanted));
    // A range with no start asks for the last bytes of the file, where an MP4 may keep the index a
    // decoder needs.
    r.headers = {{"Range", "bytes=-" + std::to_string(wanted)}};
    auto self = shared_from_this();
    platform::HttpClient::shared().download(
        std::move(r), tail_,
        [self](const platform::HttpResponse& reply) { self->indexCame(reply); });
  }

  void indexCame(const platform::HttpResponse& reply) {
    const auto range = reply.ok() && reply.status == 206 ? replyRange(reply) : std::nullopt;
    // A different total means the two parts may belong to different files, and a short body would
    // leave a hole; neither is pasted over the head.
    if (!range || range->total != total_ ||
        reply.downloadedBytes != range->last - range->first + 1) {
      return whole();
    }
    platform::asyncThenMain(
        platform::globalQueue(),
        [head = head_, tail = tail_, offset = range->first, total = total_] {
          const bool laid = layIndexOver(head, tail, offset, total);
          (void)platform::removeFile(tail);
          return laid ? firstFrameOfFile(head) : platform::Image();
        },
        [self = shared_from_this()](const platform::Image& frame) {
          if (!frame.isNull()) return self->finish(frame);
          self->whole();
        },
        platform::Image());
  }

  void whole() {
    if (!stillWanted()) return finish({});
    // A video known to exceed the limit ends without a frame instead of starting a download that
    // can't be kept.
    if (triedWhole_ || (total_ > 0 && total_ > KoxRowLimits::kMaxMediaBytes)) return finish({});
    triedWhole_ = true;
    auto self = shared_from_this();
    platform::HttpClient::shared().download(
        request(KoxRowLimits::kMaxMediaBytes), head_, [self](const platform::HttpResponse& r) {
          if (!r.ok() || r.downloadedBytes == 0) return self->finish({});
          self->afterFrame(self->head_, [self] { self->finish({}); });
        });
  }

  // Reads frame 0 of file on a worker: done with it, or orElse() when there is none.
  void afterFrame(const fs::path& file, std::function<void()> orElse) {
    platform::asyncThenMain(
        platform::globalQueue(), [file] { return firstFrameOfFile(file); },
        [self = shared_from_this(), orElse = std::move(orElse)](const platform::Image& frame) {
          if (!frame.isNull()) return self->finish(frame);
          orElse();
        },
        platform::Image());
  }

  void finish(const platform::Image& frame) {
    // The parts go on a worker: removing a large file is disk work.
    platform::globalQueue().async([head = head_, tail = tail_] {
      (void)platform::removeFile(head);
      (void)platform::removeFile(tail);
    });
    // Moving the callback into a local releases whatever it captured once the call returns, even
    // if the read itself lives on.
    if (auto done = std::move(done_)) done(frame);
  }

  std::string url_;
  KoxRemoteVideoFrame::Done done_;
  std::function<bool()> wanted_;
  fs::path head_;
  fs::path tail_;
  // Stays 0 until a reply to the head request states a valid range.
  std::uint64_t total_ = 0;
  std::uint64_t headBytes_ = 0;
  bool triedWhole_ = false;
};

}  // namespace

void KoxRemoteVideoFrame::read(const std::string& url, Done done, std::function<bool()> wanted) {
  // The object must already be owned by a shared pointer when start runs, because shared_from_this
  // throws otherwise; the constructor therefore can't begin the download.
  std::make_shared<RemoteFrameRead>(url, std::move(done), std::move(wanted))->start();
}

}  // namespace ovra
