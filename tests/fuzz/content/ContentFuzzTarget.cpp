/*
 * Runs the helpers that take raw text on any input, then parses the same text as JSON and offers
 * the value to every message class in turn, whatever its shape. Results are not compared, so a
 * failure shows as a crash or a sanitizer report.
 */
#include "ContentFuzzTarget.h"

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "OvraClientLib/Src/Message/KoxNotifyMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"

namespace ovra::fuzz {

namespace {

// Encodes the copy rather than the first object, so a field lost or damaged by copy() also reaches
// the encoder and the second decode. T::initWithCoder has to return an object for any JSON value,
// as the result is used without a test.
template <class T>
void roundTrip(const platform::Json& coder) {
  auto decoded = T::initWithCoder(coder);
  auto twin = decoded->copy();
  auto again = T::initWithCoder(twin->encodeWithCoder());
  (void)OvraMessage::getMessageType(again);
}

}  // namespace

void runContentDecoders(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)KoxImageMessage::imageFromData(text);
  (void)KoxLibUtils::typeForImageData(text);
  (void)KoxLibUtils::isBlankString(text);
  (void)KoxLibUtils::removeTheLastOneStr(text);
  KoxTextMessage mention("", text);
  (void)mention.isATMessageWithUserId("u1");

  auto parsed = KoxLibUtils::dictionaryWithJsonString(std::string_view(text));
  // Input that isn't JSON has already been through the raw text helpers above.
  if (!parsed) return;
  const platform::Json& coder = *parsed;
  roundTrip<KoxTextMessage>(coder);
  roundTrip<KoxImageMessage>(coder);
  roundTrip<KoxVoiceMessage>(coder);
  roundTrip<KoxVideoMessage>(coder);
  roundTrip<KoxFileMessage>(coder);
  roundTrip<KoxLbsMessage>(coder);
  roundTrip<KoxCustomizeMessage>(coder);
  roundTrip<KoxNotifyMessage>(coder);
  (void)KoxContactDetail::fromJson(coder);
  (void)KoxLibUtils::convertToJsonDataWithDic(coder);
  (void)KoxLibUtils::DataTOjsonString(coder);
  // The custom body is tried when the input has a bodyDic member; body points into parsed, which
  // lives until the function returns.
  if (const platform::Json* body = platform::jsonMember(coder, "bodyDic")) {
    (void)KoxCustomizeMessage::initMessageWithBody("t", *body, std::nullopt);
  }
}

}  // namespace ovra::fuzz
