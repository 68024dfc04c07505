/*
 * Turns font names into QFont objects through a map filled at construction, which later aliases
 * can extend or override. Known names, unknown names and direct system requests end in the same
 * make call, so they share the emoji fallback, the size rounding and the antialiasing.
 */
#include "platform/ui/FontAliases.h"

#include <QGuiApplication>
#include <cmath>

namespace ovra::platform {

FontAliases& FontAliases::shared() {
  static FontAliases instance;
  return instance;
}

FontAliases::FontAliases() : systemFamily_("Noto Sans CJK SC") {
  const std::pair<const char*, QFont::Weight> table[] = {
      {"PingFangSC-Ultralight", QFont::ExtraLight},
      {"PingFangSC-Thin", QFont::Thin},
      {"PingFangSC-Light", QFont::Light},
      {"PingFangSC-Regular", QFont::Normal},
      {"PingFangSC-Medium", QFont::Medium},
      {"PingFangSC-Semibold", QFont::DemiBold},
      {"PingFang SC", QFont::Normal},
      {"Helvetica", QFont::Normal},
      {"Helvetica-Bold", QFont::Bold},
      {"HelveticaNeue", QFont::Normal},
      {"HelveticaNeue-Medium", QFont::Medium},
      {"HelveticaNeue-Bold", QFont::Bold},
      {"Arial", QFont::Normal},
      {"Arial-BoldMT", QFont::Bold},
  };
  // These names differ in weight alone; all start on the system family.
  for (const auto& [name, weight] : table) aliases_[name] = Face{systemFamily_, weight};
}

QFont FontAliases::make(const QString& family, QFont::Weight weight, double size) const {
  QFont font(family);
  // Emoji take the colour face before any monochrome fallback the system would pick; the text
  // face stays first, so digits and signs that the emoji face also covers keep their look.
  font.setFamilies({family, emojiFamily()});
  // Rounds to whole pixels and keeps at least 1, as Qt rejects sizes of zero or less: 13.5 gives
  // 14 and 0.3 gives 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  font.setWeight(weight);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QFont FontAliases::font(std::string_view name, double size) const {
  auto it = aliases_.find(name);
  // An unknown name gets normal weight, even if the name itself suggests another.
  if (it == aliases_.end()) return systemFont(size);
  return make(it->second.family, it->second.weight, size);
}

QFont FontAliases::systemFont(double size, QFont::Weight weight) const {
  return make(systemFamily_, weight, size);
}

void FontAliases::setAlias(std::string_view name, const QString& family, QFont::Weight weight) {
  aliases_[std::string(name)] = Face{family, weight};
}

void FontAliases::applyDefaultFont() const {
  // Without a GUI application, as in a console process, this does nothing.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setFont(systemFont(14));
  }
}

}  // namespace ovra::platform
