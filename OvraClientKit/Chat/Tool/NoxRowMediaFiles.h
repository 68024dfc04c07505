// The one name each kind of a message row's media is kept under: the message's id, the same
// for the row that arrives live and the one the history brings (its record's id is the
// message's); a picture the visitor sent under the service's file key instead, the one name
// its upload and its row from the history share (the row of the send has a local id). Every
// path that stores a row's media (its download, a visitor's send, a video row's still) and
// every row that looks for it goes through here. Stateless; a blank or refused name names no
// file.
//
//   const std::string stored = NoxRowMediaFiles::storedPicture(messageId, fileKey);  // or ""
//   NoxMediaManager::sharedManager().saveImage(still, messageId, "jpg");  // = picture(id)
//   store.saveImage(sent, NoxRowMediaFiles::sentPictureName(fileKey), "jpg");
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
  // The name a picture the visitor sent is kept under in Caches/Chat/MyPic (as <name>.jpg):
  // the service's file key without its extension; "" for a key that is no plain file name.
  static std::string sentPictureName(std::string_view fileKey);
  // The picture a picture row finds stored: its animation, else its picture, else the one the
  // visitor sent under the file key; "" when there is none.
  static std::string storedPicture(std::string_view messageId, std::string_view fileKey);
};

}  // namespace ovra
