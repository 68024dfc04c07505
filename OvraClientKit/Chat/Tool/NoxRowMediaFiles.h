// The one name each kind of a message row's media is kept under: the message's id, the same
// for the row that arrives live and the one the history brings (its record's id is the
// message's); what the visitor sent (a picture, a voice, a video and its still) under the
// service's file key instead, the one name its upload and its row from the history share (the
// row of the send has a local id). Every path that stores a row's media (its download, a
// visitor's send, a video row's still) and every row that looks for it goes through here.
// Stateless; a blank or refused name names no file.
//
//   const std::string stored = NoxRowMediaFiles::storedPicture(messageId, fileKey);  // or ""
//   NoxMediaManager::sharedManager().saveImage(still, messageId, "jpg");  // = picture(id)
//   store.saveImage(sent, NoxRowMediaFiles::sentName(fileKey), "jpg");
//   copy(recording, NoxRowMediaFiles::sentVoice(fileKey));  // found by storedVoice(id, key)
#pragma once

#include <string>
#include <string_view>

namespace ovra {

class NoxRowMediaFiles {
 public:
  // Caches/Chat/MyPic/<id>.jpg: a picture row's picture (an animation's first frame), or a
  // video row's still.
  static std::string picture(std::string_view messageId);
  // Caches/Chat/MyPic/<id>.gif: a picture row's animation, beside its first frame.
  static std::string animation(std::string_view messageId);
  // Caches/Chat/File/<id>_voice.wav: a voice row's clip.
  static std::string voice(std::string_view messageId);
  // The name what the visitor sent is kept under (a picture as Caches/Chat/MyPic/<name>.jpg):
  // the service's file key without its extension; "" for a key that is no plain file name.
  static std::string sentName(std::string_view fileKey);
  // Caches/Chat/File/<sentName>.wav: a voice the visitor sent.
  static std::string sentVoice(std::string_view fileKey);
  // Caches/Chat/Video/<sentName>.mp4 and Caches/Chat/VideoPic/<sentName>.jpg: a video the
  // visitor sent, and its still (without the play badge).
  static std::string sentVideo(std::string_view fileKey);
  static std::string sentVideoStill(std::string_view fileKey);
  // The picture a picture row finds stored: its animation, else its picture, else the one the
  // visitor sent under the file key; "" when there is none.
  static std::string storedPicture(std::string_view messageId, std::string_view fileKey);
  // The clip a voice row finds stored: its download, else the one the visitor sent under the
  // file key; "" when there is none.
  static std::string storedVoice(std::string_view messageId, std::string_view fileKey);
};

}  // namespace ovra
