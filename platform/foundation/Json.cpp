#include "platform/foundation/Json.h"

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

namespace ovra::platform {

namespace {

// A first pass that builds nothing: it stops at the first container past the limit or at
// the first error. (The parser's own callback form would do the same while building, but it
// walks the enclosing container after every value it ends: a list of 100,000 objects costs
// 5e9 steps.) The parser keeps no recursion, so deep text costs this pass nothing more.
class DepthCheck : public nlohmann::json_sax<Json> {
 public:
  explicit DepthCheck(int maxDepth) : maxDepth_(maxDepth) {}
  bool tooDeep = false;
  bool invalid = false;
  std::size_t errorAt = 0;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    invalid = true;
    errorAt = position;
    return false;
  }

 private:
  // depth counts the containers around this one.
  bool open() {
    if (depth_ >= maxDepth_) {
      tooDeep = true;
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int maxDepth_;
  int depth_ = 0;
};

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
  try {
    DepthCheck check(maxDepth);
    Json::sax_parse(text.begin(), text.end(), &check);
    if (check.tooDeep) {
      ++limitRefusals;
      return Error{EOVERFLOW, "JSON nested deeper than " + std::to_string(maxDepth) + " levels"};
    }
    if (check.invalid) return Error{0, "invalid JSON at byte " + std::to_string(check.errorAt)};
    return Json::parse(text.begin(), text.end());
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
