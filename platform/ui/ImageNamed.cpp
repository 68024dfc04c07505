// Image::named: pictures of the main resource folder by name, with scale variants and a cache.
#include <QFileInfo>
#include <QString>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/foundation/ResourceBundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra::platform {
namespace {

// The mutex guards the map. The key holds the bundle path, the name as asked for and the rounded
// screen scale.
struct NamedCache {
  std::mutex mutex;
  std::map<std::tuple<std::string, QString, int>, Image> images;
};

NamedCache& namedCache() {
  static NamedCache cache;
  return cache;
}

// Scale suffixes to try: the screen's own first, then the larger, then the smaller ones.
std::vector<int> scaleOrder(int screenScale) {
  switch (screenScale) {
    case 1:
      return {1, 2, 3};
    case 3:
      return {3, 2, 1};
    default:
      return {2, 3, 1};
  }
}

Image load(const ResourceBundle& bundle, const QString& name, int screenScale) {
  const qsizetype slash = name.lastIndexOf(u'/');
  const QString folder = slash < 0 ? QString() : name.left(slash + 1);
  QString base = name.mid(slash + 1);
  QString type = QStringLiteral("png");
  // A dot at the very start is not taken as an extension. "icons/x.jpg" splits into folder
  // "icons/", base "x" and type "jpg".
  if (const qsizetype dot = base.lastIndexOf(u'.'); dot > 0) {
    type = base.mid(dot + 1);
    base.truncate(dot);
  }
  for (int scale : scaleOrder(screenScale)) {
    const QString variant = scale == 1 ? base : base + QStringLiteral("@%1x").arg(scale);
    auto path = bundle.pathForResource((folder + variant).toStdString(), type.toStdString());
    if (!path) continue;
    Image image = Image::fromFile(QString::fromStdString(path->string()));
    // A file that is found but does not decode falls through to the next scale.
    if (!image.isNull()) return image;
  }
  return Image();
}

}  // namespace

Image Image::named(const QString& name) {
  if (name.isEmpty()) return Image();
  const ResourceBundle bundle = ResourceBundle::main();
  // Rounded because the variants have whole scales: 1.5 looks for @2x first.
  const int scale = qRound(ScreenProfile::main().scale());
  auto key = std::make_tuple(bundle.bundlePath().string(), name, scale);
  NamedCache& cache = namedCache();
  {
    // The lock is held for the lookup only, so a slow load does not hold up other callers.
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.images.find(key); it != cache.images.end()) return it->second;
  }
  Image image = load(bundle, name, scale);
  // Failures are not cached, so a picture that turns up later can still be found.
  if (image.isNull()) return image;
  std::lock_guard lock(cache.mutex);
  // Two threads may load the same picture at once; emplace then keeps the entry that got in first.
  cache.images.emplace(std::move(key), image);
  return image;
}

void Image::clearNamedCache() {
  NamedCache& cache = namedCache();
  std::lock_guard lock(cache.mutex);
  cache.images.clear();
}

}  // namespace ovra::platform
