// A plain model base offered to hosts: coding writes nothing and a mutable copy is the
// object itself. Nothing in the kit uses it.
#pragma once

#include <memory>

#include "platform/foundation/Json.h"

namespace ovra {

class OvraBaseModel : public std::enable_shared_from_this<OvraBaseModel> {
 public:
  virtual ~OvraBaseModel() = default;
  // Shares this object (it must live in a shared_ptr).
  std::shared_ptr<OvraBaseModel> mutableCopy() { return shared_from_this(); }
  // Coding: nothing is written, and a decoded object is a plain one whatever the coder holds.
  virtual platform::Json encodeWithCoder() const { return platform::Json::object(); }
  static std::shared_ptr<OvraBaseModel> initWithCoder(const platform::Json& coder) {
    return std::make_shared<OvraBaseModel>();
  }
};

}  // namespace ovra
