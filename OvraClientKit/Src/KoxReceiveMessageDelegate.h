// The host's receiver of accepted incoming messages and recalls, told by OvraClientKit.
#pragma once

#include <cstdint>
#include <memory>

namespace ovra {

class OvraMessage;

class KoxReceiveMessageDelegate {
 public:
  virtual ~KoxReceiveMessageDelegate() = default;
  // left is always 0.
  virtual void onKoxReceiveMessage(std::shared_ptr<OvraMessage> message, std::int32_t left) = 0;
  virtual void onMessageRecalled(std::shared_ptr<OvraMessage> message) = 0;
};

}  // namespace ovra
