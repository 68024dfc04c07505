// How the online event and content models read members of an online payload: one set of
// rules so every model treats blank texts, numbers and wrong types alike. Owned by the
// online models (EventMessage, ContentMessage).
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace ovra {

class OnlinePayloadField {
 public:
  // The payload text parsed as JSON; an empty object when it is not a JSON object.
  static platform::Json parseObject(std::string_view text);

  // "Member text": "" unless the member is a text that is not blank (isBlankString); a
  // number counts as its decimal text. Other types give "".
  static std::string memberText(const platform::Json& payload, std::string_view key);

  // A member taken as it is: a text as it is, a number as its decimal text. Absent, null
  // and other types leave out unchanged (false).
  static bool takeAsIs(const platform::Json& payload, std::string_view key, std::string& out);

  // The stored file a media payload names: its "fileKey" and "fileName" taken as they are.
  struct FileRef {
    std::string fileKey;
    std::string fileName;
  };
  static FileRef fileRef(const platform::Json& payload);
};

}  // namespace ovra
