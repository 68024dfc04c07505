// Maps the design's font names ("PingFangSC-Regular", "Helvetica-Bold", ...) to installed
// faces (Noto Sans CJK), with the weight the name implies. Sizes are in points, which are the
// view layer's logical pixels. A process-wide singleton; hosts may add aliases.
#pragma once

#include <QFont>
#include <QString>
#include <map>
#include <string>
#include <string_view>

namespace ovra::platform {

class FontAliases {
 public:
  static FontAliases& shared();

  // The face for a design name; unknown names fall back to the system face at that size.
  QFont font(std::string_view name, double size) const;
  QFont systemFont(double size, QFont::Weight weight = QFont::Normal) const;
  QFont boldSystemFont(double size) const { return systemFont(size, QFont::Bold); }
  void setAlias(std::string_view name, const QString& family, QFont::Weight weight);
  // Family used for the system face and unknown names.
  QString systemFamily() const { return systemFamily_; }
  // The colour emoji face every font of the table falls back to first.
  static QString emojiFamily() { return QStringLiteral("Noto Color Emoji"); }
  // Makes the system face the application default (ApplicationHost calls it).
  void applyDefaultFont() const;

 private:
  FontAliases();
  struct Face {
    QString family;
    QFont::Weight weight;
  };
  QFont make(const QString& family, QFont::Weight weight, double size) const;

  std::map<std::string, Face, std::less<>> aliases_;
  QString systemFamily_;
};

}  // namespace ovra::platform
