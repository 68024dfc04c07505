// Reads the parameters of an action (a lambda, a function pointer or a std::function), so that
// controls and gesture recognizers can hand the sender to it as its own class instead of the
// base class: a screen never casts its sender. Generic lambdas (auto parameters) have no
// single parameter list and are not accepted.
#pragma once

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>

namespace ovra::platform {

template <class F>
struct ActionParameters : ActionParameters<decltype(&F::operator())> {};
template <class R, class C, class... A>
struct ActionParameters<R (C::*)(A...)> {
  using type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct ActionParameters<R (C::*)(A...) const> {
  using type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct ActionParameters<R (C::*)(A...) noexcept> {
  using type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct ActionParameters<R (C::*)(A...) const noexcept> {
  using type = std::tuple<A...>;
};
template <class R, class... A>
struct ActionParameters<R (*)(A...)> {
  using type = std::tuple<A...>;
};

template <class F>
using ActionParametersOf = typename ActionParameters<std::remove_cvref_t<F>>::type;

template <class F>
inline constexpr std::size_t kActionArity = std::tuple_size_v<ActionParametersOf<F>>;

// The class an action takes as its sender (its first parameter, without reference).
template <class F>
using ActionSender = std::remove_cvref_t<std::tuple_element_t<0, ActionParametersOf<F>>>;

// False for an empty std::function or a null function pointer.
template <class F>
bool isCallable(const F& action) {
  if constexpr (std::is_constructible_v<bool, const F&>) {
    return static_cast<bool>(action);
  } else {
    return true;
  }
}

}  // namespace ovra::platform
