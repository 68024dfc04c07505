/*
 * Places a banner view under the safe area at the top of a given root view and takes it off again
 * from a main-queue timer. Ownership passes to the root with addSubview, so the pointer handed
 * back is only for use while the banner is still in the tree.
 */
#include "HostBannerView.h"

#include <QPointer>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace host {

using namespace ovra::platform;

HostBannerView::HostBannerView(const QRectF& frame) : View(frame) {
  setBackgroundColor(QColor(255, 255, 255, 245));
  setCornerRadius(12);
  setBorderWidth(0.5);
  setBorderColor(QColor(200, 200, 200));
  setUserInteractionEnabled(false);
}

HostBannerView* HostBannerView::show(View& root, const QString& title, const QString& subtitle) {
  const double top = ScreenProfile::main().safeAreaInsets().top + 4;
  // A root 375 wide gives a banner 359 wide; the labels, 331 wide from x 14, then leave 14 on the
  // right.
  auto banner = std::make_unique<HostBannerView>(QRectF(8, top, root.bounds().width() - 16, 64));
  auto* titleLabel = banner->addSubview(std::make_unique<Label>(QRectF(14, 10, 331, 22)));
  titleLabel->setFont(FontAliases::shared().font("PingFangSC-Medium", 15));
  titleLabel->setText(title.isEmpty() ? QStringLiteral("新消息") : title);
  auto* subtitleLabel = banner->addSubview(std::make_unique<Label>(QRectF(14, 34, 331, 20)));
  subtitleLabel->setFont(FontAliases::shared().font("PingFangSC-Regular", 14));
  subtitleLabel->setTextColor(QColor(80, 80, 80));
  subtitleLabel->setText(subtitle);
  HostBannerView* shown = root.addSubview(std::move(banner));
  // The banner can be gone before the timer fires; QPointer turns null then, where a captured raw
  // pointer would dangle.
  QPointer<HostBannerView> weak(shown);
  MainQueue::current().postAfter(kShown, [weak] {
    if (weak) weak->removeFromSuperview();
  });
  return shown;
}

}  // namespace host
