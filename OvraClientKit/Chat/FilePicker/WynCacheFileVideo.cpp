#include "OvraClientKit/Chat/FilePicker/WynCacheFileVideo.h"

#include "platform/media/audio/AudioOutput.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/PlayerViewController.h"

namespace ovra {

void WynCacheFileVideo::playVideoWithFilePath(const std::string& path,
                                              platform::ViewController* target) {
  if (path.empty() || !target) return;
  // The platform player opens local files only; a web address is not played here.
  if (platform::media::MediaSource::isRemoteUrl(path)) return;
  target->presentViewController(std::make_shared<platform::media::PlayerViewController>(
                                    platform::media::MediaSource::file(path)),
                                true);
}

}  // namespace ovra
