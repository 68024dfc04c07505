// Root of the JSON-mapped model classes of both libraries (results, settings, directory
// models). Like KoxMessageContent, coding and copying go through the class's field table;
// subclasses derive from KoxModelCoding<Self, Base> and list their fields in fields().
// A field table may read a property from another reply key (the mapper's key map) and
// make array elements of a given class (ModelArray members).
//
//   class KoxServiceSession : public KoxModelCoding<KoxServiceSession> { ... };
//   auto s = KoxServiceSession::initWithCoder(replyData);
#pragma once

#include <memory>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxCoding.h"
#include "platform/foundation/FieldTable.h"
#include "platform/foundation/Json.h"

namespace ovra {

class KoxLibBaseModel {
 public:
  KoxLibBaseModel() = default;
  KoxLibBaseModel(const KoxLibBaseModel&) = default;
  KoxLibBaseModel& operator=(const KoxLibBaseModel&) = default;
  virtual ~KoxLibBaseModel() = default;

  static const platform::FieldTable<KoxLibBaseModel>& fields();

  virtual platform::Json encodeWithCoder() const;
  virtual void decodeFromCoder(const platform::Json& coder);
  virtual std::shared_ptr<KoxLibBaseModel> copy() const;
  std::shared_ptr<KoxLibBaseModel> mutableCopy() const { return copy(); }
  virtual std::string_view className() const { return "KoxLibBaseModel"; }
};

// Gives Derived the coding and copying of its own field table.
template <class Derived, class Base = KoxLibBaseModel>
using KoxModelCoding = KoxCoding<KoxLibBaseModel, Derived, Base>;

}  // namespace ovra
