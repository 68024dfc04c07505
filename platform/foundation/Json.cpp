#include "platform/foundation/Json.h"

#include <cerrno>
#include <limits>
#include <utility>

namespace ovra::platform {

namespace {

// Thrown from the parser's callback to stop at the first container past the limit; the
// parser itself keeps no recursion, and the part built so far is only that deep.
struct TooDeep {};

thread_local std::uint64_t limitRefusals = 0;

}  // namespace

std::uint64_t jsonLimitRefusals() { return limitRefusals; }

Expected<Json> parseJson(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    ++limitRefusals;
    return Error{EOVERFLOW, "JSON text of " + std::to_string(text.size()) +
                                " bytes is larger than " + std::to_string(limits.maxBytes)};
  }
  const int maxDepth = limits.maxDepth;
  auto bound = [maxDepth](int depth, Json::parse_event_t event, Json&) {
    // depth counts the containers around this one.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= maxDepth) {
      throw TooDeep{};
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), bound);
  } catch (const TooDeep&) {
    ++limitRefusals;
    return Error{EOVERFLOW, "JSON nested deeper than " + std::to_string(maxDepth) + " levels"};
  } catch (const Json::parse_error& e) {
    return Error{0, "invalid JSON at byte " + std::to_string(e.byte)};
  } catch (const std::exception&) {
    return Error{0, "invalid JSON"};
  }
}

std::optional<Json> parseJsonOptional(std::string_view text, const JsonLimits& limits) {
  auto j = parseJson(text, limits);
  if (!j) return std::nullopt;
  return std::move(*j);
}

Expected<Json> parseJsonObject(std::string_view text, const JsonLimits& limits) {
  auto j = parseJson(text, limits);
  if (!j) return j.error();
  if (!j->is_object()) return Error{0, "JSON is not an object"};
  return j;
}

std::string dumpJson(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

const Json* jsonMember(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::optional<std::string> jsonString(const Json& obj, std::string_view key) {
  const Json* v = jsonMember(obj, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::int64_t> jsonInt(const Json& obj, std::string_view key) {
  const Json* v = jsonMember(obj, key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> jsonDouble(const Json& obj, std::string_view key) {
  const Json* v = jsonMember(obj, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<bool> jsonBool(const Json& obj, std::string_view key) {
  const Json* v = jsonMember(obj, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

const Json* jsonObject(const Json& obj, std::string_view key) {
  const Json* v = jsonMember(obj, key);
  return v && v->is_object() ? v : nullptr;
}

const Json* jsonArray(const Json& obj, std::string_view key) {
  const Json* v = jsonMember(obj, key);
  return v && v->is_array() ? v : nullptr;
}

}  // namespace ovra::platform
