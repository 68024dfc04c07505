// The media the chat screen's rows fetch: pictures and voices once per message id, one
// download at a time in the order the rows were first shown, and the stills of video rows,
// read off the main queue. Every kind is fetched to a file as it arrives, up to the media
// limit (KoxRowLimits::kMaxMediaBytes), and never held whole in memory. A picture is kept as
// Caches/Chat/MyPic/<id>.jpg (with <id>.gif beside it for an animation; the bytes are
// inspected off the main queue, never decoded whole there), a voice as
// Caches/Chat/File/<id>_voice.wav. A download that gives no data, or could not be stored, is
// asked for again the next time its row is shown. Only message ids are kept, no pictures; when
// the screen (and with it this object) goes, the kit's decoded pictures are let go.
// Owned by the screen, which reloads a row when its media came.
//
//   OvraChatMediaDownloads downloads([&](const std::string& id) { reloadRowOf(id); });
//   downloads.downloadIfNeeded(row);        // while the row's cell is configured
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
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
  // Told the message id whose row has its media now.
  using RowReady = std::function<void(const std::string& messageId)>;
  using StillReady = std::function<void(const platform::Image& still)>;

  explicit OvraChatMediaDownloads(RowReady rowReady);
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

  // The first frame of a video (time 0, turned as the track shows it), read off the main
  // queue; done gets it on the main queue, a null picture when it cannot be read.
  void previewImage(const std::string& url, StillReady done);

  // What a fetched picture turned out to be, worked out off the main queue.
  struct StoredPicture {
    std::string path;  // the row's mediaPath; "" when nothing could be stored
    int width = 0;     // upright pixels
    int height = 0;
  };

 private:
  struct Job {
    std::string messageId;
    std::shared_ptr<KoxMessageFrame> row;
    bool voice = false;
  };
  void startNext();
  void fetched(const Job& job, const std::string& file, const platform::HttpResponse& response);
  void pictureStored(const Job& job, const StoredPicture& picture);
  void voiceStored(const Job& job, const std::string& path);
  // Not stored: the next display of the row asks again.
  void failed(const Job& job, const std::string& why);
  // A stored voice of the row: its length and path are the row's, no request.
  bool takeStoredVoice(const std::shared_ptr<KoxMessageFrame>& row, const std::string& id);

  RowReady rowReady_;
  std::map<std::string, bool> operations_;
  std::set<std::string> stored_;
  std::vector<Job> queue_;
  OvraTrackedGet get_;
  std::vector<std::shared_ptr<platform::media::FrameJob>> previewJobs_;
};

}  // namespace ovra
