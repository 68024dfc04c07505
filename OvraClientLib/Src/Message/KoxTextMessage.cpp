/*
 * Builds text contents, adds the two text keys to the base content's field table, and tells
 * whether a message's extra mentions a user. The mention check parses extra as JSON on each call
 * and keeps no result, so a later change to extra counts at once. It decides on atAll first and
 * reads atTo only when atAll is the number 0.
 */
#include "OvraClientLib/Src/Message/KoxTextMessage.h"

#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Loose.h"

namespace ovra {

KoxTextMessage::KoxTextMessage(std::string content, std::string extra)
    : content(std::move(content)), extra(std::move(extra)) {}

std::shared_ptr<KoxTextMessage> KoxTextMessage::initMessageWithContent(std::string content,
                                                                       std::string extra) {
  return std::make_shared<KoxTextMessage>(std::move(content), std::move(extra));
}

const platform::FieldTable<KoxTextMessage>& KoxTextMessage::fields() {
  static const auto table = platform::FieldTable<KoxTextMessage>(KoxMessageContent::fields())
                                .field("content", &KoxTextMessage::content)
                                .field("extra", &KoxTextMessage::extra);
  return table;
}

bool KoxTextMessage::isATMessageWithUserId(std::string_view userId) const {
  auto parsed = KoxLibUtils::dictionaryWithJsonString(std::string_view(extra));
  // Extra that does not parse, or parses to something other than an object, mentions nobody.
  if (!parsed || !parsed->is_object()) return false;
  const platform::Json* atAll = platform::jsonMember(*parsed, "atAll");
  if (!atAll) return false;
  // Only the number 0 means "not everyone"; anything else present counts as everyone.
  const bool isZero = atAll->is_number() && atAll->get<double>() == 0;
  if (!isZero) return true;
  const platform::Json* atTo = platform::jsonMember(*parsed, "atTo");
  if (!atTo || atTo->is_null()) return false;
  const std::string list = platform::loose::textOf(*atTo);
  if (list.empty()) return false;
  std::size_t start = 0;
  // The <= lets an empty last entry be compared too. Entries must match whole and are not trimmed:
  // "u1, u2" holds "u1" and " u2", so "u2" is not found.
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    const std::size_t end = comma == std::string::npos ? list.size() : comma;
    if (std::string_view(list).substr(start, end - start) == userId) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

}  // namespace ovra
