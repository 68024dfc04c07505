// The media the chat screen's rows fetch: pictures and voices once per message id, a few at
// once (kMaxAtOnce) and those of rows on screen before those scrolled away, and the stills of
// video rows, read off the main queue. Every kind is fetched to a file as it arrives, up to the
// media limit (KoxRowLimits::kMaxMediaBytes), and never held whole in memory; a download that
// receives nothing for KoxMediaFetch::kStallTimeout fails. A picture is kept as
// Caches/Chat/MyPic/<id>.jpg (with <id>.gif beside it for an animation) once its first frame
// decodes, off the main queue and out of the kit's one decoded-picture budget
// (ImageLoadingService::decodeWithinBudget); a voice as Caches/Chat/File/<id>_voice.wav. A
// download that fails, or gives what is not a picture or could not be stored, is asked for
// again the next time its row is shown. Only message ids are kept, no pictures; when the
// screen (and with it this object) goes, its downloads stop and the kit's decoded pictures are
// let go. Owned by the screen, which reloads a row when its media came.
//
//   OvraChatMediaDownloads downloads([&](const std::string& id) { reloadRowOf(id); },
//                                    [&] { return messageIdsOnScreen(); });
//   downloads.downloadIfNeeded(row);        // while the row's cell is configured
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "OvraClientKit/Chat/ViewController/OvraTrackedGet.h"

namespace ovra::platform {
class Image;
namespace media {
class FrameJob;
}
}  // namespace ovra::platform

namespace ovra {

class KoxMessageFrame;

class OvraChatMediaDownloads : public std::enable_shared_from_this<OvraChatMediaDownloads> {
 public:
  // Downloads at once: enough that one slow picture holds nothing back, few enough that the
  // rows on screen share the link with little else.
  static constexpr std::size_t kMaxAtOnce = 4;
  // Told the message id whose row has its media now.
  using RowReady = std::function<void(const std::string& messageId)>;
  // The message ids of the rows on screen now.
  using VisibleIds = std::function<std::vector<std::string>()>;
  using StillReady = std::function<void(const platform::Image& still)>;

  explicit OvraChatMediaDownloads(RowReady rowReady, VisibleIds visibleIds = {});
  ~OvraChatMediaDownloads();

  // A picture or voice row shown: its media is fetched unless it is known or on its way.
  void downloadIfNeeded(const std::shared_ptr<KoxMessageFrame>& row);
  bool hasOperation(const std::string& messageId) const { return operations_.count(messageId) > 0; }
  // True once the row's media is stored (fetched, or stored before).
  bool hasFileData(const std::string& messageId) const { return stored_.count(messageId) > 0; }
  // A stored picture stands for the row's download: it is not fetched.
  void markStored(const std::string& messageId);
  // A memory warning: every download stops and the tables are emptied.
  void clear();
  // Downloads running now, and waiting for a turn.
  std::size_t runningCount() const;
  std::size_t waitingCount() const { return queue_.size(); }

  // The first frame of a video (time 0, turned as the track shows it), read off the main
  // queue; done gets it on the main queue, a null picture when it cannot be read.
  void previewImage(const std::string& url, StillReady done);

  // What a fetched picture turned out to be, worked out off the main queue.
  struct StoredPicture {
    std::string path;  // the row's mediaPath; "" when nothing could be stored
    int width = 0;     // upright pixels
    int height = 0;
  };
  // What the header of a fetched file says, before any pixel is decoded.
  struct FetchedHeader {
    bool picture = false;
    int format = 0;  // platform::media::ImageFormat
    int width = 0;
    int height = 0;
    int frames = 0;
    std::uint64_t fileBytes = 0;
  };
  // What storing a fetched picture holds at its height: the pixels it decodes, the copies the
  // encoder makes, and the file's bytes.
  static std::size_t storingCost(const FetchedHeader& header);

 private:
  struct Job {
    std::string messageId;
    std::shared_ptr<KoxMessageFrame> row;
    bool voice = false;
    std::uint64_t order = 0;  // when it was first asked for
  };
  void startNext();
  // The next job to start: the first asked for among the rows on screen, else the first.
  Job takeNext();
  void fetched(const Job& job, const std::string& file, const platform::HttpResponse& response);
  void headerRead(const Job& job, const std::string& file, const FetchedHeader& header);
  void pictureStored(const Job& job, const StoredPicture& picture);
  void voiceStored(const Job& job, const std::string& path);
  // Not stored: the next display of the row asks again.
  void failed(const Job& job, const std::string& why);
  // A stored voice of the row: its length and path are the row's, no request.
  bool takeStoredVoice(const std::shared_ptr<KoxMessageFrame>& row, const std::string& id);

  RowReady rowReady_;
  VisibleIds visibleIds_;
  // Message ids asked for and not settled yet: waiting, downloading or being stored.
  std::map<std::string, bool> operations_;
  std::set<std::string> stored_;
  std::list<Job> queue_;
  std::unordered_map<std::string, std::list<Job>::iterator> queued_;
  std::uint64_t nextOrder_ = 0;
  std::array<OvraTrackedGet, kMaxAtOnce> gets_;
  // Fetched pictures waiting for room in the decoded-picture budget, or being stored, by
  // message id: the budget's ticket and the fetched file.
  struct Storing {
    std::uint64_t ticket = 0;
    std::string file;
  };
  std::unordered_map<std::string, Storing> storing_;
  std::vector<std::shared_ptr<platform::media::FrameJob>> previewJobs_;
};

}  // namespace ovra
