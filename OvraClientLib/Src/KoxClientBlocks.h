// The callback types of the messaging client's public operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ovra {

// Declares the callable shapes through which messaging outcomes reach a caller: plain success or
// failure, progress as a float, and send results that carry the message. A forward declaration
// suffices, since only shared pointers to OvraMessage appear here.
class OvraMessage;

using KoxSuccessBlock = std::function<void()>;
using KoxErrorBlock = std::function<void(std::int64_t code, const std::string& message)>;
using KoxTokenIncorrectBlock = std::function<void()>;
using KoxProgressBlock = std::function<void(float progress)>;
using KoxSendSuccessBlock = std::function<void(std::shared_ptr<OvraMessage> message)>;
using KoxSendErrorBlock = std::function<void(std::shared_ptr<OvraMessage> message,
                                             std::int64_t code, const std::string& text)>;

}  // namespace ovra
