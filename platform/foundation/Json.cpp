/*
 * Turns JSON text into a DOM value under a byte limit and a nesting limit, and offers type-checked
 * member lookups. A parse checks the size first, then feeds parser events to a builder that grows
 * the value and stops at the first container beyond the depth limit. Failures come back as Error
 * values: EOVERFLOW marks a passed limit, code 0 marks text that is malformed or of the wrong
 * shape. The lookups return pointers into the caller's value or converted copies, so a returned
 * pointer lasts only as long as that value stays unchanged.
 */
#include "platform/foundation/Json.h"

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ovra::platform {

namespace {

// Builds the value in the same pass that checks the nesting limit, so a text is read once.
// (The parser's callback form would check as well, but it walks the enclosing container after
// every value it ends: a list of 100,000 objects costs 5e9 steps.) The parser keeps no
// recursion, so deep text costs this builder nothing more; a refused text leaves a partial
// value that is thrown away.
class LimitedDomBuilder {
 public:
  explicit LimitedDomBuilder(int maxDepth) : maxDepth_(maxDepth) {}
  Json root;
  bool tooDeep = false;
  bool invalid = false;
  std::size_t errorAt = 0;

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
  bool string(Json::string_t& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::value_t::object); }
  // A repeated key finds the existing member and its value is then overwritten, so {"a":1,"a":2}
  // ends with 2.
  bool key(Json::string_t& k) {
    member_ = &(*open_.back())[std::move(k)];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_array() { return close(); }
  // Returning false stops the parser. The flag tells this stop apart from the one open() causes,
  // which does not pass through here.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    invalid = true;
    errorAt = position;
    return false;
  }

 private:
  // Where the next value goes: the root, the end of the open array, or the member just keyed.
  Json* place(Json&& v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& parent = *open_.back();
    // Growing this array may move its elements, but those are all finished values by now. No
    // pointer in open_ refers to them, so the open path stays valid.
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    *member_ = std::move(v);
    // member_ may still point into a nested object that has closed, but the parser reports a new
    // key before the next value of an object, which sets it again.
    return member_;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  // open_.size() counts the containers around this one.
  bool open(Json::value_t kind) {
    // The check runs before the container is added. With maxDepth_ 2, [[1]] passes, while the
    // third bracket of [[[1]]] meets a size of 2 and is refused. Scalars do not count as a level.
    if (static_cast<int>(open_.size()) >= maxDepth_) {
      tooDeep = true;
      return false;
    }
    open_.push_back(place(Json(kind)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  int maxDepth_;
  // The path of open containers from the root to the innermost. The pointers lead into root, so
  // the builder must not be copied or moved during a parse.
  std::vector<Json*> open_;
  Json* member_ = nullptr;
};

// One counter per thread needs no lock, but a before-and-after comparison must be made on the
// thread that parses. It is never reset, so only the difference means anything.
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
    LimitedDomBuilder builder(maxDepth);
    Json::sax_parse(text.begin(), text.end(), &builder);
    // Must come before the root is used: a depth stop leaves invalid false and root half built.
    if (builder.tooDeep) {
      ++limitRefusals;
      return Error{EOVERFLOW, "JSON nested deeper than " + std::to_string(maxDepth) + " levels"};
    }
    if (builder.invalid) return Error{0, "invalid JSON at byte " + std::to_string(builder.errorAt)};
    return std::move(builder.root);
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

// Valid JSON of another kind, such as [1], fails with code 0, just as malformed text does.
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
  // A member whose value is JSON null gives a non-null pointer to that null value; only a missing
  // key gives nullptr.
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
  // Unsigned values are tested first because is_number_integer() is true for them too. Without the
  // range check, 9223372036854775808 would turn into a negative number.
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
