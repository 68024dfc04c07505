// Field-table mapper: a model lists its fields once (JSON key, pointer to member, kind) and
// gets decode(json), encode() and copy() from that one list. The kind is deduced from the
// member type. Lenient rules, as payloads need:
//   - a number for a text field becomes decimal text (loose::textOf); bool becomes "1"/"0"
//   - numeric text for a number field becomes a number ("10abc" -> 10, "abc" -> 0, as
//     loose::integerValue / doubleValue); bool becomes 0/1
//   - a bool field takes true/false, numbers (non-zero) and text ("YES", "true", "1", "y")
//   - null clears the member (empty text, 0, false, empty array, null pointer)
//   - an absent key leaves the member as it is; unknown keys are ignored
//   - a value of an unusable type (an object for a text field, ...) leaves the member
//   - nothing throws
//
//   struct KoxTextMessage : KoxMessageContent {
//     std::string content;
//     std::vector<std::shared_ptr<KoxMention>> mentions;
//     static const FieldTable<KoxTextMessage>& fields() {
//       static const auto t = FieldTable<KoxTextMessage>(KoxMessageContent::fields())  // base
//                                 .field("content", &KoxTextMessage::content)
//                                 .field("mentions", &KoxTextMessage::mentions);
//       return t;
//     }
//   };
//   KoxTextMessage m;  KoxTextMessage::fields().decode(m, json);
//   Json out = KoxTextMessage::fields().encode(m);
//
// Member types and their kinds:
//   std::string -> Text; bool -> Bool; any integer type or enum -> Integer;
//   float/double -> Double; std::vector<std::string> -> TextArray;
//   std::vector<int64_t> -> IntegerArray; Json -> Json (copied as it is, null included);
//   std::shared_ptr<M> -> Model; std::vector<std::shared_ptr<M>> -> ModelArray, where M has
//   `static const FieldTable<M>& fields()` and is default-constructible.
// Nested models are decoded into new instances and deep-copied by copy().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace ovra::platform {

enum class FieldKind {
  Text,
  Integer,
  Double,
  Bool,
  TextArray,
  IntegerArray,
  Json,
  Model,
  ModelArray,
  Custom
};

struct FieldOptions {
  bool omitIfEmpty = false;  // encode(): skip "", 0, false, empty arrays, null Json
  bool encode = true;        // include in encode()
  bool decode = true;        // read in decode()
};

// The lenient rules, shared by every table (FieldTable.cpp). Each leaves `out` unchanged
// when `value` has an unusable type.
namespace fieldrules {
void decodeText(std::string& out, const Json& value);
void decodeInteger(std::int64_t& out, const Json& value);
void decodeDouble(double& out, const Json& value);
void decodeBool(bool& out, const Json& value);
void decodeTextArray(std::vector<std::string>& out, const Json& value);
void decodeIntegerArray(std::vector<std::int64_t>& out, const Json& value);
// True when options.omitIfEmpty would drop this encoded value.
bool isEmptyValue(const Json& value);
}  // namespace fieldrules

template <class T>
class FieldTable;

namespace detail {
template <class M>
concept HasFieldTable = requires {
  { M::fields() } -> std::convertible_to<const FieldTable<M>&>;
};
template <class X>
struct IsSharedModel : std::false_type {};
template <class M>
struct IsSharedModel<std::shared_ptr<M>> : std::bool_constant<HasFieldTable<M>> {};
template <class X>
struct IsModelVector : std::false_type {};
template <class M>
struct IsModelVector<std::vector<std::shared_ptr<M>>> : std::bool_constant<HasFieldTable<M>> {};
template <class X>
struct IsIntegerLike
    : std::bool_constant<(std::is_integral_v<X> && !std::is_same_v<X, bool>) || std::is_enum_v<X>> {
};
}  // namespace detail

// The kind a member type maps to (compile error for unsupported types).
template <class M>
constexpr FieldKind fieldKindOf() {
  if constexpr (std::is_same_v<M, std::string>)
    return FieldKind::Text;
  else if constexpr (std::is_same_v<M, bool>)
    return FieldKind::Bool;
  else if constexpr (detail::IsIntegerLike<M>::value)
    return FieldKind::Integer;
  else if constexpr (std::is_floating_point_v<M>)
    return FieldKind::Double;
  else if constexpr (std::is_same_v<M, std::vector<std::string>>)
    return FieldKind::TextArray;
  else if constexpr (std::is_same_v<M, std::vector<std::int64_t>>)
    return FieldKind::IntegerArray;
  else if constexpr (std::is_same_v<M, Json>)
    return FieldKind::Json;
  else if constexpr (detail::IsSharedModel<M>::value)
    return FieldKind::Model;
  else if constexpr (detail::IsModelVector<M>::value)
    return FieldKind::ModelArray;
  else
    static_assert(sizeof(M) == 0, "FieldTable: unsupported member type");
}

template <class T>
class FieldTable {
 public:
  struct Entry {
    std::string key;
    FieldKind kind;
    FieldOptions options;
    std::function<void(T&, const Json&)> decode;          // value is present (may be null)
    std::function<std::optional<Json>(const T&)> encode;  // nullopt: leave the key out
    std::function<void(T&, const T&)> copy;
  };

  FieldTable() = default;
  // Starts with every field of a base class's table (T must derive from Base).
  template <class Base>
  requires(std::is_base_of_v<Base, T> &&
           !std::is_same_v<Base, T>) explicit FieldTable(const FieldTable<Base>& base) {
    inherit(base);
  }

  // Adds a field; the kind comes from the member type. C may be T or a base of T.
  template <class C, class M>
  requires std::is_base_of_v<C, T> FieldTable& field(std::string key, M C::*member,
                                                     FieldOptions options = {}) & {
    entries_.push_back(makeEntry(std::move(key), member, options));
    return *this;
  }
  template <class C, class M>
  requires std::is_base_of_v<C, T> FieldTable &&
      field(std::string key, M C::*member, FieldOptions options = {}) && {
    entries_.push_back(makeEntry(std::move(key), member, options));
    return std::move(*this);
  }

  // Adds a field with hand-written conversions (odd payload shapes). encode returns nullopt
  // to leave the key out; copy may be empty (then the field is not copied).
  FieldTable& custom(std::string key, std::function<void(T&, const Json&)> decode,
                     std::function<std::optional<Json>(const T&)> encode,
                     std::function<void(T&, const T&)> copy = {}) & {
    entries_.push_back(Entry{std::move(key),
                             FieldKind::Custom,
                             {},
                             std::move(decode),
                             std::move(encode),
                             std::move(copy)});
    return *this;
  }
  FieldTable&& custom(std::string key, std::function<void(T&, const Json&)> decode,
                      std::function<std::optional<Json>(const T&)> encode,
                      std::function<void(T&, const T&)> copy = {}) && {
    custom(std::move(key), std::move(decode), std::move(encode), std::move(copy));
    return std::move(*this);
  }

  // Appends every field of a base class's table.
  template <class Base>
  requires std::is_base_of_v<Base, T> FieldTable& inherit(const FieldTable<Base>& base) & {
    for (const auto& e : base.entries()) {
      entries_.push_back(Entry{
          e.key, e.kind, e.options,
          e.decode ? [f = e.decode](T& o, const Json& v) { f(static_cast<Base&>(o), v); }
                   : std::function<void(T&, const Json&)>{},
          e.encode ? [f = e.encode](const T& o) { return f(static_cast<const Base&>(o)); }
                   : std::function<std::optional<Json>(const T&)>{},
          e.copy ? [f = e.copy](
                       T& d, const T& s) { f(static_cast<Base&>(d), static_cast<const Base&>(s)); }
                 : std::function<void(T&, const T&)>{}});
    }
    return *this;
  }

  // Reads every listed key present in obj. False (and nothing changed) when obj is not an
  // object.
  bool decode(T& target, const Json& obj) const {
    if (!obj.is_object()) return false;
    for (const auto& e : entries_) {
      if (!e.options.decode || !e.decode) continue;
      auto it = obj.find(e.key);
      if (it != obj.end()) e.decode(target, *it);
    }
    return true;
  }
  // A new T decoded from obj, or nullptr when obj is not an object.
  std::shared_ptr<T> make(const Json& obj) const requires std::is_default_constructible_v<T> {
    if (!obj.is_object()) return nullptr;
    auto out = std::make_shared<T>();
    decode(*out, obj);
    return out;
  }
  // An object with every listed field (later entries with the same key win).
  Json encode(const T& source) const {
    Json out = Json::object();
    for (const auto& e : entries_) {
      if (!e.options.encode || !e.encode) continue;
      std::optional<Json> v = e.encode(source);
      if (!v || (e.options.omitIfEmpty && fieldrules::isEmptyValue(*v))) continue;
      out[e.key] = std::move(*v);
    }
    return out;
  }
  // Copies every listed field from source into target (nested models deep-copied).
  void copy(T& target, const T& source) const {
    for (const auto& e : entries_) {
      if (e.copy) e.copy(target, source);
    }
  }

  const std::vector<Entry>& entries() const { return entries_; }
  // Pointer to the entry for key, or nullptr.
  const Entry* find(std::string_view key) const {
    for (const auto& e : entries_) {
      if (e.key == key) return &e;
    }
    return nullptr;
  }

 private:
  template <class M>
  static std::shared_ptr<M> deepCopy(const std::shared_ptr<M>& src) {
    if (!src) return nullptr;
    if constexpr (std::is_copy_constructible_v<M> && !std::is_abstract_v<M>) {
      auto out = std::make_shared<M>(*src);
      M::fields().copy(*out, *src);
      return out;
    } else {
      return src;
    }
  }

  template <class C, class M>
  static Entry makeEntry(std::string key, M C::*member, FieldOptions options) {
    constexpr FieldKind kind = fieldKindOf<M>();
    Entry e{std::move(key), kind, options, {}, {}, {}};
    e.copy = [member](T& d, const T& s) {
      if constexpr (kind == FieldKind::Model) {
        d.*member = deepCopy(s.*member);
      } else if constexpr (kind == FieldKind::ModelArray) {
        M out;
        out.reserve((s.*member).size());
        for (const auto& p : s.*member) out.push_back(deepCopy(p));
        d.*member = std::move(out);
      } else {
        d.*member = s.*member;
      }
    };
    e.decode = [member](T& o, const Json& v) { decodeMember<M>(o.*member, v); };
    e.encode = [member](const T& o) -> std::optional<Json> { return encodeMember<M>(o.*member); };
    return e;
  }

  template <class M>
  static void decodeMember(M& m, const Json& v) {
    constexpr FieldKind kind = fieldKindOf<M>();
    if constexpr (kind == FieldKind::Text) {
      fieldrules::decodeText(m, v);
    } else if constexpr (kind == FieldKind::Bool) {
      fieldrules::decodeBool(m, v);
    } else if constexpr (kind == FieldKind::Integer) {
      auto n = static_cast<std::int64_t>(m);
      fieldrules::decodeInteger(n, v);
      m = static_cast<M>(n);
    } else if constexpr (kind == FieldKind::Double) {
      auto d = static_cast<double>(m);
      fieldrules::decodeDouble(d, v);
      m = static_cast<M>(d);
    } else if constexpr (kind == FieldKind::TextArray) {
      fieldrules::decodeTextArray(m, v);
    } else if constexpr (kind == FieldKind::IntegerArray) {
      fieldrules::decodeIntegerArray(m, v);
    } else if constexpr (kind == FieldKind::Json) {
      m = v;
    } else if constexpr (kind == FieldKind::Model) {
      using Model = typename M::element_type;
      if (v.is_null()) {
        m.reset();
      } else if constexpr (!std::is_abstract_v<Model>) {
        if (v.is_object()) m = Model::fields().make(v);
      }
    } else if constexpr (kind == FieldKind::ModelArray) {
      using Model = typename M::value_type::element_type;
      if (v.is_null()) {
        m.clear();
      } else if constexpr (!std::is_abstract_v<Model>) {
        if (!v.is_array()) return;
        M out;
        for (const auto& item : v) {
          if (auto p = Model::fields().make(item)) out.push_back(std::move(p));
        }
        m = std::move(out);
      }
    }
  }

  template <class M>
  static std::optional<Json> encodeMember(const M& m) {
    constexpr FieldKind kind = fieldKindOf<M>();
    if constexpr (kind == FieldKind::Integer) {
      if constexpr (std::is_enum_v<M>) {
        return Json(static_cast<std::int64_t>(m));
      } else {
        return Json(m);
      }
    } else if constexpr (kind == FieldKind::Model) {
      if (!m) return std::nullopt;
      using Model = typename M::element_type;
      return Model::fields().encode(*m);
    } else if constexpr (kind == FieldKind::ModelArray) {
      using Model = typename M::value_type::element_type;
      Json out = Json::array();
      for (const auto& p : m) {
        if (p) out.push_back(Model::fields().encode(*p));
      }
      return out;
    } else {
      return Json(m);
    }
  }

  std::vector<Entry> entries_;
};

// Shorthands for models with a fields() table.
template <detail::HasFieldTable T>
bool decodeFields(T& target, const Json& obj) {
  return T::fields().decode(target, obj);
}
template <detail::HasFieldTable T>
Json encodeFields(const T& source) {
  return T::fields().encode(source);
}
template <detail::HasFieldTable T>
void copyFields(T& target, const T& source) {
  T::fields().copy(target, source);
}
template <detail::HasFieldTable T>
std::shared_ptr<T> modelFromJson(const Json& obj) {
  return T::fields().make(obj);
}

}  // namespace ovra::platform
