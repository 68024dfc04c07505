// A delivered local banner shown inside the window, over everything, for a few seconds.
#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace host {

class HostBannerView : public ovra::platform::View {
 public:
  static constexpr auto kShown = std::chrono::seconds(3);

  // Adds a banner to the top of root and removes it after kShown.
  static HostBannerView* show(ovra::platform::View& root, const QString& title,
                              const QString& subtitle);

  explicit HostBannerView(const QRectF& frame);
};

}  // namespace host
