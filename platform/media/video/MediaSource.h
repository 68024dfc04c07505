// Where a probe, reader, player or exporter reads media from: a local file or bytes already in
// memory (e.g. fetched off the main queue). Nothing in platform/media opens a URL: a remote
// address is refused here, before FFmpeg sees it.
//
//   auto source = MediaSource::fromPathOrUrl(model.mediaPath);   // "file://..." or a path
//   if (!source) return 0;                                       // remote or malformed
//   auto asset = MediaAsset::probe(*source);
#pragma once

#include <memory>
#include <string>

#include "platform/media/MediaError.h"

namespace ovra::platform::media {

class MediaSource {
 public:
  MediaSource() = default;

  static MediaSource file(std::string path);
  static MediaSource bytes(std::string data);
  static MediaSource bytes(std::shared_ptr<const std::string> data);
  // A plain path, or a "file://" URL (percent-decoded). Any other scheme is Refused.
  static MediaExpected<MediaSource> fromPathOrUrl(const std::string& text);
  // True when text starts with a URL scheme other than "file:" (http, https, rtmp, ...).
  static bool isRemoteUrl(const std::string& text);

  bool isFile() const { return !data_; }
  const std::string& path() const { return path_; }
  // The bytes of a bytes source (nullptr for a file).
  const std::shared_ptr<const std::string>& data() const { return data_; }
  // For logs: the file's last path component, or "<n bytes>".
  std::string describe() const;

 private:
  std::string path_;
  std::shared_ptr<const std::string> data_;
};

}  // namespace ovra::platform::media
