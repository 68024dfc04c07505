// The text HUD of the kit: a short text in a dark bubble over the key window for two seconds,
// a quarter of the screen height below its centre, letting touches through. It fades in when
// shown and out after its two seconds (0.3 s each, on the main queue's clock). Callable from
// any thread (other threads hand it to the main queue); several calls stack bubbles.
//
//   kit::showerror::kox_showMBErrorView("网络不给力");
#pragma once

#include <optional>
#include <string_view>

namespace ovra::platform {
class View;
}  // namespace ovra::platform

namespace ovra::kit::showerror {

// Shows text (nullopt: an empty bubble); from any thread.
void kox_showMBErrorView(std::optional<std::string_view> text);
// Builds and shows the bubble; main thread only. Returns it (nullptr without a key window).
platform::View* kox_showMBProgress(std::optional<std::string_view> text);
// Applies the look: white text, RGB 51 grey solid bezel, "PingFangSC-Light" 14, no touches.
void kox_setupMBProgress(platform::View* hud);

}  // namespace ovra::kit::showerror
