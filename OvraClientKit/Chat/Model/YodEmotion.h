// One emoji of an emoji catalogue: its code as written in message text ("[微笑]", also the
// name of its picture in OvraClient.bundle), identifier, code point and type ("gif" marks an
// animated one). Catalogues map their property-list records onto it with fields().
// Two records are equal when their names or, failing that, their codes are equal; that
// relation is not transitive, so a record is never a map or set key.
#pragma once

#include <string>

namespace ovra::platform {
template <class T>
class FieldTable;
}  // namespace ovra::platform

namespace ovra {

struct YodEmotion {
  std::string face_name;
  std::string face_id;
  std::string code;
  std::string type;

  // Same non-empty face_name, or else same non-empty code.
  bool isEqual(const YodEmotion& other) const;

  static const platform::FieldTable<YodEmotion>& fields();
};

}  // namespace ovra
