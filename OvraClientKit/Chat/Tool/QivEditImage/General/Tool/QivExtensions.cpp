/*
 * Reads loosely typed JSON dictionaries, answers edge questions about a scroll view and converts
 * colours to and from 0xRRGGBB numbers. The functions are stateless. The JSON readers check the
 * type before they read, so a missing key or an unexpected type gives an empty value instead of an
 * exception. The scroll and colour helpers build on one another: the bottom test uses the largest
 * offset, and the hex value is packed from the RGBA components.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivExtensions.h"

#include <cmath>

#include "platform/ui/ScrollView.h"

namespace ovra {

std::string qivdict::decodeStringFormDictWithKey(const nlohmann::json& dict,
                                                 const std::string& key) {
  if (!dict.is_object() || !dict.contains(key)) return "";
  const auto& v = dict[key];
  if (v.is_string()) return v.get<std::string>();
  // Integers are tested before is_number(), which is true for them as well; what is left for
  // dump() is floating point, so 1.5 gives "1.5". Booleans, null, arrays and objects fall through
  // to "".
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number()) return v.dump();
  return "";
}

nlohmann::json qivdict::decodeArrayFormDictWithKey(const nlohmann::json& dict,
                                                   const std::string& key) {
  // contains() has to come first: operator[] on a const json must not be given an absent key.
  if (dict.is_object() && dict.contains(key) && dict[key].is_array()) return dict[key];
  return nlohmann::json::array();
}

nlohmann::json qivdict::decodeDictionaryFormDictWithKey(const nlohmann::json& dict,
                                                        const std::string& key) {
  if (dict.is_object() && dict.contains(key) && dict[key].is_object()) return dict[key];
  return nlohmann::json::object();
}

double qivscroll::maxContentOffsetY(const platform::ScrollView& scrollView) {
  const double max = scrollView.contentSize().height() - scrollView.frame().height();
  // Content shorter than the frame gives 0, not a negative offset, so such a view at offset 0 is
  // at its top and its bottom at once.
  return max > 0 ? max : 0;
}

bool qivscroll::isBottom(const platform::ScrollView& scrollView) {
  const double y = scrollView.contentOffset().y(), max = maxContentOffsetY(scrollView);
  // Half a point of slack: with a maximum of 600, an offset of 599.6 already counts as the bottom.
  return y + 0.5 >= max || std::abs(y - max) < std::ldexp(1.0, -23);
}

bool qivscroll::isTop(const platform::ScrollView& scrollView) {
  return scrollView.contentOffset().y() <= 0;
}

void qivscroll::scrollToTopWithAnimated(platform::ScrollView& scrollView, bool animated) {
  scrollView.setContentOffset(QPointF(0, 0), animated);
}

QColor qivcolor::colorWithHex(std::uint32_t hex, double alpha) {
  QColor c;
  // 0xFD524F splits into FD, 52 and 4F; bits above the lowest 24 are ignored, so alpha comes only
  // from its own argument.
  c.setRgbF(float(((hex >> 16) & 0xFF) / 255.0), float(((hex >> 8) & 0xFF) / 255.0),
            float((hex & 0xFF) / 255.0), float(alpha));
  return c;
}

std::optional<std::array<double, 4>> qivcolor::rgbaValueWithColor(const QColor& color) {
  if (!color.isValid() || color.spec() != QColor::Rgb) return std::nullopt;
  return std::array<double, 4>{std::trunc(color.redF() * 255), std::trunc(color.greenF() * 255),
                               std::trunc(color.blueF() * 255), color.alphaF()};
}

std::uint32_t qivcolor::hexValueWithColor(const QColor& color) {
  const auto rgba = rgbaValueWithColor(color);
  // A colour that is not RGB gives 0, which callers cannot tell from black.
  if (!rgba) return 0;
  return (std::uint32_t((*rgba)[0]) << 16) | (std::uint32_t((*rgba)[1]) << 8) |
         std::uint32_t((*rgba)[2]);
}

}  // namespace ovra
