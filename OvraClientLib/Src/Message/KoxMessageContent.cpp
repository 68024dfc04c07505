/*
 * Gives the content root an empty field table, which the content classes extend, and coding that
 * runs through it.
 */
#include "OvraClientLib/Src/Message/KoxMessageContent.h"

namespace ovra {

const platform::FieldTable<KoxMessageContent>& KoxMessageContent::fields() {
  static const platform::FieldTable<KoxMessageContent> table;
  return table;
}

platform::Json KoxMessageContent::encodeWithCoder() const { return fields().encode(*this); }

void KoxMessageContent::decodeFromCoder(const platform::Json& coder) {
  fields().decode(*this, coder);
}

std::shared_ptr<KoxMessageContent> KoxMessageContent::copy() const {
  // Copies only the root part; derived contents depend on an override.
  return std::make_shared<KoxMessageContent>(*this);
}

}  // namespace ovra
