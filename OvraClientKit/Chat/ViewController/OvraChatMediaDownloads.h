// The media the chat screen's rows fetch: pictures and voices once per message id, one
// download at a time in the order the rows were first shown, and the stills of video rows,
// read off the main queue. A picture is kept as Caches/Chat/MyPic/<id>.jpg (and .gif for an
// animated one), a voice as Caches/Chat/File/<id>_voice.wav. A download that gives no data is
// not tried again until a memory warning clears the tables; a voice that could not be stored
// is tried again when its row is shown next. Owned by the screen, which reloads a row when its
// media came.
//
//   OvraChatMediaDownloads downloads([&](const std::string& id) { reloadRowOf(id); });
//   downloads.downloadIfNeeded(row);        // while the row's cell is configured
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/ViewController/OvraTrackedGet.h"
#include "platform/foundation/Any.h"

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
  bool hasFileData(const std::string& messageId) const { return fileDatas_.count(messageId) > 0; }
  // A stored picture that stands for the row's download.
  void keepFileData(const std::string& messageId, platform::Any data);
  // A memory warning: every download stops and the tables are emptied.
  void clear();

  // The first frame of a video (time 0, turned as the track shows it), read off the main
  // queue; done gets it on the main queue, a null picture when it cannot be read.
  void previewImage(const std::string& url, StillReady done);

 private:
  struct Job {
    std::string messageId;
    std::shared_ptr<KoxMessageFrame> row;
    bool voice = false;
  };
  void startNext();
  void finish(const Job& job, const platform::HttpResponse& response);
  // A stored voice of the row: its length and path are the row's, no request.
  bool takeStoredVoice(const std::shared_ptr<KoxMessageFrame>& row, const std::string& id);

  RowReady rowReady_;
  std::map<std::string, bool> operations_;
  std::map<std::string, platform::Any> fileDatas_;
  std::vector<Job> queue_;
  OvraTrackedGet get_;
  std::vector<std::shared_ptr<platform::media::FrameJob>> previewJobs_;
};

}  // namespace ovra
