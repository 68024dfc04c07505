/*
 * Checks the loose text conversions on any input, then, if it parses as JSON, the loose JSON
 * conversions and the field tables of four models. Each check compares two routes to the same
 * value and aborts when they differ, which the fuzzer reports as a crash.
 */
#include "FieldTableFuzzTarget.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationOptionsModel.h"
#include "OvraClientLib/Src/Session/KoxSessionMessageModel.h"
#include "platform/foundation/FieldTable.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Loose.h"

namespace ovra::fuzz {

namespace {

// Decoding an encoding gives the same encoding back, and a copy encodes as its original.
template <class M>
void roundTrip(const platform::Json& input) {
  const auto& table = M::fields();
  M decoded;
  // decode() must report true for an object and false for anything else. After a false the checks
  // go on with the model as decode() left it.
  if (table.decode(decoded, input) != input.is_object()) std::abort();
  const platform::Json coded = table.encode(decoded);

  M again;
  table.decode(again, coded);
  // Encodings are compared with each other and not with the input, which may hold unknown members
  // or loosely typed values that encoding doesn't repeat.
  if (table.encode(again) != coded) std::abort();

  M twin;
  table.copy(twin, decoded);
  if (table.encode(twin) != coded) std::abort();
  (void)platform::dumpJson(coded);
}

void checkLoose(std::string_view text) {
  using namespace platform::loose;
  (void)intValue(text);
  (void)boolValue(text);
  const std::int64_t n = integerValue(text);
  if (isIntegerText(text)) {
    std::int64_t exact = 0;
    // from_chars refuses a leading plus sign, so "+12" is read from the 1.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), exact);
    // Text too large for 64 bits, such as 9223372036854775808, makes from_chars report an error,
    // and the comparison is skipped.
    if (ec == std::errc() && end == text.data() + text.size() && exact != n) std::abort();
  }
  // The text form of a number reads back as the same number.
  const double d = doubleValue(text);
  // NaN is ruled out for every text; it would also slip past the next check, which tests finite
  // values. Infinity is allowed but not read back.
  if (std::isnan(d)) std::abort();
  if (std::isfinite(d) && doubleValue(numberText(d)) != d) std::abort();
  (void)isNumberText(text);
}

void checkLooseJson(const platform::Json& value) {
  using namespace platform::loose;
  (void)intOf(value);
  (void)integerOf(value);
  (void)doubleOf(value);
  (void)boolOf(value);
  (void)textOf(value);
  // Goes one level down, into array items or object values, and no deeper.
  if (value.is_structured()) {
    for (const auto& item : value) {
      (void)integerOf(item);
      (void)textOf(item);
    }
  }
}

}  // namespace

void runFieldTable(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Comes before parsing, so text that isn't JSON is still checked.
  checkLoose(text);

  std::optional<platform::Json> input = platform::parseJsonOptional(text);
  if (!input) return;
  (void)platform::dumpJson(*input, 2);
  checkLooseJson(*input);
  roundTrip<OnlineChatRecordModel>(*input);
  roundTrip<CombinationMessage>(*input);
  roundTrip<OvraGetInvestigationOptionsModel>(*input);
  roundTrip<KoxSessionMessageModel>(*input);
  // A list of records, as the history call's result holds them.
  for (const auto& record : OnlineChatRecordModel::modelsWithArray(*input)) {
    // A null record counts as a failure here, before the next line dereferences it.
    if (!record) std::abort();
    (void)record->copy()->encodeWithCoder();
  }
}

}  // namespace ovra::fuzz
