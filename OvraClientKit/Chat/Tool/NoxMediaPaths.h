// Where voice and video files of the kit live under Caches: "Chat/File" for voices (WAV and
// the AMR copy beside it) and "Chat/Video" for videos, plus the writer of downloaded videos.
// The recorders and the chat screen share these; names from outside input (file keys, message
// ids) pass safePathComponent and a refused name gives "" and touches nothing.
//
//   std::string wav = NoxMediaPaths::recorderPathWithFileName("1700000000");  //
//   .../Chat/File/1700000000.wav std::string mp4 =
//   NoxMediaPaths::videoPathForMP4("https://h/v/clip.mov?sig=1");  // .../Chat/Video/clip.mp4
#pragma once

#include <string>
#include <string_view>

namespace ovra {

class NoxMediaPaths {
 public:
  // Caches/Chat/File, created when missing; "" when it cannot be made.
  static std::string recorderMainPath();
  // Caches/Chat/File/<name>.wav.
  static std::string recorderPathWithFileName(std::string_view name);
  // Caches/Chat/File/<fileKey>.wav, the local place of a received voice.
  static std::string receiveVoicePathWithFileKey(std::string_view fileKey);

  // Caches/Chat/Video/<name>.mp4, the folder created when missing.
  static std::string videoPathWithFileName(std::string_view name);
  // Caches/<fileDir>/<name>.mp4, the folder (with its parents) created when missing; "" for a
  // folder that is absolute or has a component safePathComponent refuses ("..", "", ...).
  static std::string videoPathWithFileName(std::string_view name, std::string_view fileDir);
  // videoPathWithFileName of the last path component of a path or URL text (query and
  // fragment dropped) without its extension.
  static std::string videoPathForMP4(std::string_view pathOrUrl);
  // Caches/Chat/Video/<fileKey>.mp4, the local place of a received video.
  static std::string receiveVideoPathWithFileKey(std::string_view fileKey);
  // Writes a downloaded video (temp + rename) and returns its path whether or not the write
  // worked; "" when the name is refused. Empty data leaves an empty file.
  static std::string WriteDataToFile(std::string_view name, std::string_view data);
  // Size of a regular file in megabytes (bytes / 1024 / 1024); 0 when it cannot be read.
  static double getFileSize(std::string_view path);
  // Deletes Caches/Chat/Video/<name>.mp4 (errors ignored, links not followed).
  static void cancelRecordingVideoWithFileName(std::string_view name);

  // The last path component of a path or URL text without query or fragment ("" for none).
  static std::string lastPathComponentOfUrl(std::string_view pathOrUrl);
  // That component without its extension.
  static std::string stemOfUrl(std::string_view pathOrUrl);
};

}  // namespace ovra
