// Disconnect option: whether push should still arrive after logout. Built by the host.
#pragma once

namespace ovra {

class OvraDisConnectOption {
 public:
  bool isReceivePush = false;

  OvraDisConnectOption() = default;
  // initWithOption:
  explicit OvraDisConnectOption(bool isReceivePush) : isReceivePush(isReceivePush) {}
  // isReceivePush off.
  static OvraDisConnectOption defaultOption() { return OvraDisConnectOption(false); }
};

}  // namespace ovra
