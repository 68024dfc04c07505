// A cloud of tag buttons laid out left to right in lines, each tag a rounded chip with its own
// text style. The layout is a pure function (contentHeight, tagFrames), so a row layout can
// measure a tag area without a view, and the view that draws it uses the very same numbers.
//
//   TagCloudView::Config config{.horizontalSpacing = 8, .verticalSpacing = 8,
//                               .contentInsets = {8, 0, 8, 0}};
//   double h = TagCloudView::contentHeight(tags, config, 335);
//   auto* cloud = parent.addSubview(std::make_unique<TagCloudView>(config));
//   cloud->setTags(tags);  cloud->onTagTapped = [](int index, const Tag& tag) { ... };
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace ovra::platform {

// The look of one tag.
struct TagCloudStyle {
  QFont font;
  QColor textColor = Qt::white;
  QColor backgroundColor = QColor(16, 162, 243);
  double cornerRadius = 4;
  // Room added around the text: width to the chip's width, height to its height.
  QSizeF extraSpace = QSizeF(16, 8);
};
// One tag: what it shows, how, and what it carries back when tapped.
struct TagCloudTag {
  QString text;
  TagCloudStyle style;
  std::string attachment;
};
// The cloud's own spacing, insets and behaviour.
struct TagCloudConfig {
  double horizontalSpacing = 8;
  double verticalSpacing = 8;
  EdgeInsets contentInsets;
  bool selectionEnabled = true;
  bool showsVerticalScrollIndicator = false;
};

class TagCloudView : public View {
 public:
  using Style = TagCloudStyle;
  using Tag = TagCloudTag;
  using Config = TagCloudConfig;

  explicit TagCloudView(Config config = {});

  // Size of one chip: text advance + extra width (at most the line width), line height +
  // extra height.
  static QSizeF tagSize(const Tag& tag, double lineWidth);
  // Frames of every tag for a cloud width (left aligned, wrapped at the right inset).
  static std::vector<QRectF> tagFrames(const std::vector<Tag>& tags, const Config& config,
                                       double width);
  // Height the tags need at width, insets included; 0 without tags.
  static double contentHeight(const std::vector<Tag>& tags, const Config& config, double width);

  void setTags(std::vector<Tag> tags);
  const std::vector<Tag>& tags() const { return tags_; }
  const Config& config() const { return config_; }
  void setConfig(const Config& config);
  double contentHeight() const { return contentHeight(tags_, config_, bounds().width()); }
  // Tag frames for the current width.
  std::vector<QRectF> tagFrames() const { return tagFrames(tags_, config_, bounds().width()); }
  // Index of the tag under point (view coordinates), -1 for none.
  int tagIndexAt(QPointF point) const;

  // Called with the tapped tag while selection is enabled.
  std::function<void(int index, const Tag& tag)> onTagTapped;

  void draw(QPainter& painter) override;

 private:
  Config config_;
  std::vector<Tag> tags_;
};

}  // namespace ovra::platform
