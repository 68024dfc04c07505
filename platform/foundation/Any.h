// A small typed Any for `id`-typed values: notification objects, userInfo entries, message
// payloads whose type depends on a kind. Checked getters only; no void*, no unchecked casts.
// String literals are stored as std::string.
//
//   Any a = std::string("hi");
//   if (auto* s = a.get<std::string>()) use(*s);
//   int64_t n = Any(int64_t{5}).valueOr<int64_t>(0);
//   Any m = std::make_shared<KoxMessage>();  a.getShared<KoxMessage>() -> shared_ptr
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace ovra::platform {

class Any {
 public:
  Any() = default;
  Any(const char* text) : value_(std::string(text ? text : "")) {}  // NOLINT
  template <class T, class D = std::decay_t<T>,
            class = std::enable_if_t<!std::is_same_v<D, Any> && !std::is_same_v<D, std::any> &&
                                     !std::is_same_v<D, const char*> && !std::is_same_v<D, char*>>>
  Any(T&& value) : value_(std::forward<T>(value)) {}  // NOLINT

  // True when a value is held.
  bool hasValue() const { return value_.has_value(); }
  explicit operator bool() const { return hasValue(); }
  // True when the held value is exactly a T.
  template <class T>
  bool is() const {
    return value_.type() == typeid(T);
  }
  // Pointer to the held T, or nullptr when empty or of another type.
  template <class T>
  const T* get() const {
    return std::any_cast<T>(&value_);
  }
  template <class T>
  T* get() {
    return std::any_cast<T>(&value_);
  }
  // The held T, or fallback when empty or of another type.
  template <class T>
  T valueOr(T fallback) const {
    const T* p = get<T>();
    return p ? *p : std::move(fallback);
  }
  // For objects held as std::shared_ptr<T>: the pointer, or null.
  template <class T>
  std::shared_ptr<T> getShared() const {
    const auto* p = get<std::shared_ptr<T>>();
    return p ? *p : nullptr;
  }
  // Name of the held type (for diagnostics only; compiler-specific).
  const char* typeName() const { return value_.type().name(); }
  void reset() { value_.reset(); }

 private:
  std::any value_;
};

// The userInfo dictionary of notifications and router events.
using AnyMap = std::map<std::string, Any>;

}  // namespace ovra::platform
