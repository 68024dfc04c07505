// Coding and copying through a class's own field table, shared by the two roots of the
// JSON-mapped classes (KoxMessageContent for contents, KoxLibBaseModel for models).
// Used through the aliases KoxContentCoding and KoxModelCoding.
#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/FieldTable.h"
#include "platform/foundation/Json.h"

namespace ovra {

// Root is the tree's root class, Base the direct parent (Root or one of its subclasses).
template <class Root, class Derived, class Base>
class KoxCoding : public Base {
 public:
  using Base::Base;

  platform::Json encodeWithCoder() const override {
    return Derived::fields().encode(static_cast<const Derived&>(*this));
  }
  void decodeFromCoder(const platform::Json& coder) override {
    Derived::fields().decode(static_cast<Derived&>(*this), coder);
  }
  std::shared_ptr<Root> copy() const override {
    auto out = std::make_shared<Derived>(static_cast<const Derived&>(*this));
    Derived::fields().copy(*out, static_cast<const Derived&>(*this));
    return out;
  }
  // initWithCoder: a plain instance, then every property present in coder.
  static std::shared_ptr<Derived> initWithCoder(const platform::Json& coder) {
    auto out = std::make_shared<Derived>();
    out->decodeFromCoder(coder);
    return out;
  }
  // The same, from JSON text; a plain instance when the text is not a JSON object.
  static std::shared_ptr<Derived> initWithCoderText(std::string_view text) {
    auto parsed = platform::parseJsonOptional(text);
    return initWithCoder(parsed ? *parsed : platform::Json::object());
  }
};

}  // namespace ovra
