/*
 * Compares two emoji by name and then by code, and maps the catalogue's keys to the record's four
 * strings.
 */
#include "OvraClientKit/Chat/Model/YodEmotion.h"

#include "platform/foundation/FieldTable.h"

namespace ovra {

bool YodEmotion::isEqual(const YodEmotion& other) const {
  // A missing name or code equals nothing, as a nil text does.
  if (!face_name.empty() && face_name == other.face_name) return true;
  // Also reached when both names are set but differ: names "a" and "b" with the same code "1" are
  // still equal.
  return !code.empty() && code == other.code;
}

const platform::FieldTable<YodEmotion>& YodEmotion::fields() {
  static const auto table = platform::FieldTable<YodEmotion>()
                                .field("face_name", &YodEmotion::face_name)
                                .field("face_id", &YodEmotion::face_id)
                                .field("code", &YodEmotion::code)
                                .field("type", &YodEmotion::type);
  return table;
}

}  // namespace ovra
