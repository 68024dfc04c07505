/*
 * Sends one input through the online decoders in widening steps. The raw text goes to several
 * event decoders first; if it parses as JSON, the payload goes to the chat and customize decoders,
 * and an object is decoded again under its own event name and under borrowed type codes. Decoded
 * results pass through touch, which aborts on a broken invariant, so the fuzzer reports a wrong
 * result as well as a crash.
 */
#include "OnlineFuzzTarget.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatCloseMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeadingWordsMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveQueueMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLocationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOfflineMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOnlineMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatOpenMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatQueueMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/WithdrawMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "platform/foundation/Json.h"

namespace ovra::fuzz {

namespace {

constexpr std::array<std::string_view, 13> kEvents = {
    RobotBridgeMessage::kEventName,       ChatBridgeMessage::kEventName,
    ChatLeadingWordsMessage::kEventName,  ChatLeaveMessage::kEventName,
    ChatOpenMessage::kEventName,          ChatCloseMessage::kEventName,
    ChatQueueMessage::kEventName,         ChatLocationMessage::kEventName,
    ChatInvestigationMessage::kEventName, WithdrawMessage::kEventName,
    ChatOfflineMessage::kEventName,       ChatOnlineMessage::kEventName,
    ChatLeaveQueueMessage::kEventName,
};

constexpr std::size_t kPicks = 3;

// Every code with a model, and some without.
constexpr std::array<int, 20> kTypeCodes = {1,  2,  3,  4,  5,  6,  7,  10, 12, 14,
                                            15, 16, 17, 18, 19, 20, 30, 8,  0,  -1};

// A copy must encode exactly as its original: a difference is a lost or shared field.
void checkCopy(const KoxMessageContent& content) {
  const platform::Json coded = content.encodeWithCoder();
  auto twin = content.copy();
  // The class name is compared as well, since two classes could encode to the same JSON.
  if (!twin || twin->className() != content.className() || twin->encodeWithCoder() != coded) {
    std::abort();
  }
  (void)platform::dumpJson(coded);
}

void touch(const std::optional<OnlineDecodedContent>& decoded) {
  if (!decoded) return;
  // A decoder that has nothing to give returns nullopt; a result that is present must name its
  // type.
  if (decoded->type.empty()) std::abort();
  if (const auto* model = std::get_if<std::shared_ptr<KoxMessageContent>>(&decoded->content)) {
    // A null model is let through here, while a null entry in an answer list below aborts.
    if (*model) checkCopy(**model);
  } else if (const auto* answers = std::get_if<OvraRobotAnswerList>(&decoded->content)) {
    for (const auto& answer : *answers) {
      if (!answer) std::abort();
      checkCopy(*answer);
    }
  } else if (const auto* raw = std::get_if<platform::Json>(&decoded->content)) {
    (void)platform::dumpJson(*raw);
  }
}

}  // namespace

void runOnlineDecoders(const std::uint8_t* data, std::size_t size, bool everyModel) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A few models per input, picked by its bytes: each input always takes the same ones, and
  // the fuzzer still reaches every model without paying for all of them on every run.
  const std::size_t pick = std::hash<std::string>{}(text);
  for (std::size_t i = 0; i < (everyModel ? kEvents.size() : kPicks); ++i) {
    // The step of 5 shares no factor with the 13 events, so, unless the sum wraps, the picks
    // differ and everyModel reaches the whole table. With pick % 13 = 11 the entries are 11, 3 and
    // 8. A table size divisible by 5 would make picks repeat.
    touch(OnlineMessageDecoder::decodeEvent(kEvents[(pick + i * 5) % kEvents.size()], text));
  }

  std::optional<platform::Json> payload = platform::parseJsonOptional(text);
  // The event decoders above have already seen the text, so input that is not JSON is still put to
  // use.
  if (!payload) return;
  (void)OnlineMessageDecoder::isSystemNotice(*payload);
  (void)OnlineMessageDecoder::messageTypeCode(*payload);
  touch(OnlineMessageDecoder::decodeChatMessage(*payload, text));
  touch(OnlineMessageDecoder::decodeCustomize(*payload, text));
  // The steps below look up, erase and set members by key, which needs an object.
  if (!payload->is_object()) return;

  if (const auto event = platform::jsonString(*payload, "event")) {
    touch(OnlineMessageDecoder::decodeEvent(*event, text));
  }
  // The same body under other type codes, so each model's parser meets every shape.
  platform::Json retyped = *payload;
  retyped.erase("senderType");
  for (std::size_t i = 0; i < (everyModel ? kTypeCodes.size() : kPicks); ++i) {
    // Same scheme with 7 against 20 codes: pick % 20 = 15 takes entries 15, 2 and 9, which are
    // codes 20, 3 and 14.
    retyped["messageType"] = kTypeCodes[(pick + i * 7) % kTypeCodes.size()];
    // Dumped again on each turn so that the text agrees with the changed payload.
    touch(OnlineMessageDecoder::decodeChatMessage(retyped, platform::dumpJson(retyped)));
  }
}

}  // namespace ovra::fuzz
