// The media the chat screen's rows fetch: pictures and voices once per message id, and the
// stills of video rows, read off the main queue. A row's media is kept under the message's id
// (NoxRowMediaFiles), the same for the row that arrived live and the one the history brings,
// and what the visitor sent under the service's file key, so a row whose media is stored
// already takes it from there, its header read off the main queue, and asks nothing. Every
// kind is fetched to a file as it arrives, up to the media limit (KoxRowLimits::kMaxMediaBytes),
// and never held whole in memory.
//
// Downloads share a few slots (kMaxAtOnce), the rows on screen first: a row on screen takes the
// slot of a row that is not (that download stops and waits again), and one that still waits
// kOnScreenWait behind rows on screen gets a slot of its own, up to kMaxForRowsOnScreen at once.
// A download is judged by its pace while it runs: one that would not finish within the time
// its size is given (allowedTime) is ended, and so is one that receives nothing for
// KoxMediaFetch::kStallTimeout. A picture is kept as Caches/Chat/MyPic/<id>.jpg (with <id>.gif
// beside it for an animation) once its first frame decodes, off the main queue and out of the
// kit's one decoded-picture budget (ImageLoadingService::decodeWithinBudget); a voice as
// Caches/Chat/File/<id>_voice.wav. A download that fails or is ended, or gives what is not a
// picture or could not be stored, is asked for again the next time its row is shown. Only
// message ids and what was stored under them are kept, no pictures; when the screen (and with
// it this object) goes, its downloads stop and the kit's decoded pictures are let go. Owned by
// the screen, which reloads a row when its media came.
//
//   OvraChatMediaDownloads downloads([&](const std::string& id) { reloadRowOf(id); },
//                                    [&] { return messageIdsOnScreen(); });
//   downloads.downloadIfNeeded(row);        // while the row's cell is configured
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/ViewController/OvraTrackedGet.h"
#include "platform/foundation/MainQueue.h"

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
  // At most this long a row on screen waits for a slot held by other rows on screen ...
  static constexpr std::chrono::seconds kOnScreenWait{2};
  // ... before it gets one of its own, up to this many downloads at once.
  static constexpr std::size_t kMaxForRowsOnScreen = 2 * kMaxAtOnce;
  // How often the downloads are looked at while any runs or waits.
  static constexpr std::chrono::seconds kLookEvery{1};
  // A download's pace is the better of its pace over this last while and its whole one; it is
  // first judged once it ran this long.
  static constexpr std::chrono::seconds kPaceWindow{10};
  // The pace one of the downloads sharing a weak phone link still keeps (GPRS shared by four).
  static constexpr std::uint64_t kSlowestBytesPerSecond = 1024;
  // Every download is given this beside its bytes at that pace.
  static constexpr std::chrono::seconds kLeastTime{20};

  // Told the message id whose media is stored now.
  using RowReady = std::function<void(const std::string& messageId)>;
  // The message ids of the rows on screen now.
  using VisibleIds = std::function<std::vector<std::string>()>;
  using StillReady = std::function<void(const platform::Image& still)>;

  explicit OvraChatMediaDownloads(RowReady rowReady, VisibleIds visibleIds = {});
  ~OvraChatMediaDownloads();

  // A picture or voice row shown: it takes its stored media, or its media is fetched unless it
  // is on its way. A waiting download of a row scrolled into view goes ahead of rows that are
  // not in view.
  void downloadIfNeeded(const std::shared_ptr<KoxMessageFrame>& row);
  // Gives row the media stored for its message id, if any was; true when it has it.
  bool applyStored(const std::shared_ptr<KoxMessageFrame>& row) const;
  bool hasOperation(const std::string& messageId) const { return operations_.count(messageId) > 0; }
  // True once the row's media is stored (fetched, or stored before).
  bool hasFileData(const std::string& messageId) const { return stored_.count(messageId) > 0; }
  // A memory warning: every download stops and the tables are emptied.
  void clear();
  // Downloads running now, and waiting for a turn.
  std::size_t runningCount() const { return running_.size(); }
  std::size_t waitingCount() const { return queue_.size(); }

  // The time a download of a file of this many bytes is given before it is ended as too
  // slow: kLeastTime and its bytes at kSlowestBytesPerSecond, within the fetch bound.
  static std::chrono::seconds allowedTime(std::uint64_t bytes);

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
  // applyStored for a row being shown; a row whose shape that changes is told rowReady later.
  bool takeStoredNow(const std::shared_ptr<KoxMessageFrame>& row);

  struct Job {
    std::string messageId;
    // The last row shown for the message: a row trimmed from the table lets it go.
    std::weak_ptr<KoxMessageFrame> row;
    bool voice = false;
    std::uint64_t order = 0;  // when it was first asked for
    platform::TimePoint askedAt;
  };
  // A download in flight, with the bytes it had at each look of the last kPaceWindow.
  struct Running {
    Job job;
    std::string file;
    platform::TimePoint started;
    std::unique_ptr<OvraTrackedGet> get;
    std::deque<std::pair<platform::TimePoint, std::uint64_t>> paces;
  };
  // What a row of the message takes: a picture's path and size, or a voice's path and length.
  struct Stored {
    std::string path;
    int width = 0;
    int height = 0;
    std::int64_t voiceMillis = 0;
    bool voice = false;
    bool rowHasIt = false;  // the row showed a local file of its own
  };

  void enqueue(const std::shared_ptr<KoxMessageFrame>& row, const std::string& id, bool voice);
  // Starts what the free slots take, then lets rows on screen take slots (soon: after the
  // layout under way, so that the cells being made count as on screen).
  void startNext();
  void rescheduleSoon();
  void reschedule();
  void look();
  void keepLooking();
  // The next job to start: the first asked for among the rows on screen, else the first.
  Job takeNext(const std::unordered_set<std::string>& onScreen);
  std::unordered_set<std::string> onScreen() const;
  void start(Job job);
  // The download stops and its job waits again where it was.
  void preempt(std::list<Running>::iterator it);
  // Looks at r's pace now (keeping the look): true when it would not come in its time.
  bool tooSlow(Running& r, platform::TimePoint now);
  void fetched(const Job& job, const std::string& file, const platform::HttpResponse& response);
  void headerRead(const Job& job, const std::string& file, const FetchedHeader& header);
  void pictureStored(const Job& job, const StoredPicture& picture);
  void voiceStored(const Job& job, const std::string& path);
  // A picture found under the message's name: taken once its header was read.
  void findStoredPicture(const std::shared_ptr<KoxMessageFrame>& row, const std::string& id,
                         const std::string& path);
  void settled(const Job& job, Stored stored);
  // Not stored: the next display of the row asks again.
  void failed(const Job& job, const std::string& why);
  // A stored voice of the row: its length and path are the row's, no request.
  bool takeStoredVoice(const std::shared_ptr<KoxMessageFrame>& row, const std::string& id);

  RowReady rowReady_;
  VisibleIds visibleIds_;
  // Message ids asked for and not settled yet: waiting, downloading, being stored or looked up.
  std::set<std::string> operations_;
  std::unordered_map<std::string, Stored> stored_;
  std::list<Job> queue_;
  std::unordered_map<std::string, std::list<Job>::iterator> queued_;
  std::list<Running> running_;
  std::uint64_t nextOrder_ = 0;
  // Moves on at each clear(): what was under way before it finds nothing to settle.
  std::uint64_t generation_ = 0;
  // Fetched pictures waiting for room in the decoded-picture budget, or being stored, by
  // message id: the budget's ticket and the fetched file.
  struct Storing {
    std::uint64_t ticket = 0;
    std::string file;
  };
  std::unordered_map<std::string, Storing> storing_;
  std::vector<std::shared_ptr<platform::media::FrameJob>> previewJobs_;
  platform::Timer looking_;
  platform::Timer reschedule_;
};

}  // namespace ovra
