// Root of the message content tree: every content an OvraMessage carries derives from it.
// Coding (to and from a JSON "coder" object keyed by property name) and copying go through
// the class's field table; subclasses get them by deriving from KoxContentCoding<Self, Base>.
//
//   class KoxTextMessage : public KoxContentCoding<KoxTextMessage> { ... fields() ... };
//   Json coder = text->encodeWithCoder();
//   auto back = KoxTextMessage::initWithCoder(coder);
//   std::shared_ptr<KoxMessageContent> twin = text->copy();
#pragma once

#include <memory>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxCoding.h"
#include "platform/foundation/FieldTable.h"
#include "platform/foundation/Json.h"

namespace ovra {

class KoxMessageContent {
 public:
  KoxMessageContent() = default;
  KoxMessageContent(const KoxMessageContent&) = default;
  KoxMessageContent& operator=(const KoxMessageContent&) = default;
  virtual ~KoxMessageContent() = default;

  // The root declares no fields.
  static const platform::FieldTable<KoxMessageContent>& fields();

  // Every declared property under its own name.
  virtual platform::Json encodeWithCoder() const;
  // Sets the properties present in coder (a JSON object); others stay as they are.
  virtual void decodeFromCoder(const platform::Json& coder);
  // A new instance of the same class with equal properties.
  virtual std::shared_ptr<KoxMessageContent> copy() const;
  std::shared_ptr<KoxMessageContent> mutableCopy() const { return copy(); }
  // The class name (online dispatch uses it as the envelope type).
  virtual std::string_view className() const { return "KoxMessageContent"; }
};

// Gives Derived the coding and copying of its own field table.
template <class Derived, class Base = KoxMessageContent>
using KoxContentCoding = KoxCoding<KoxMessageContent, Derived, Base>;

}  // namespace ovra
