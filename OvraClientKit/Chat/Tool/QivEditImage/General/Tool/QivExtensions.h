// The editor toolbox's small extensions: lenient reads of a JSON dictionary, the edges of a
// scroll view, and colours from and to hexadecimal numbers.
//
//   std::string s = qivdict::decodeString(json, "count");   // 12 -> "12"
//   if (qivscroll::isBottom(*table)) loadMore();
//   QColor red = qivcolor::colorWithHex(0xFD524F, 1);
#pragma once

#include <QColor>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ovra::platform {
class ScrollView;
}

namespace ovra::qivdict {
// A string value as it is, a number as its decimal text, anything else (or no dictionary) "".
std::string decodeStringFormDictWithKey(const nlohmann::json& dict, const std::string& key);
nlohmann::json decodeArrayFormDictWithKey(const nlohmann::json& dict, const std::string& key);
nlohmann::json decodeDictionaryFormDictWithKey(const nlohmann::json& dict, const std::string& key);
}  // namespace ovra::qivdict

namespace ovra::qivscroll {
double maxContentOffsetY(const platform::ScrollView& scrollView);
bool isBottom(const platform::ScrollView& scrollView);
bool isTop(const platform::ScrollView& scrollView);
void scrollToTopWithAnimated(platform::ScrollView& scrollView, bool animated);
}  // namespace ovra::qivscroll

namespace ovra::qivcolor {
QColor colorWithHex(std::uint32_t hex, double alpha);
// Red, green and blue × 255 (truncated) and alpha; none for a colour that is not RGB.
std::optional<std::array<double, 4>> rgbaValueWithColor(const QColor& color);
std::uint32_t hexValueWithColor(const QColor& color);
}  // namespace ovra::qivcolor
