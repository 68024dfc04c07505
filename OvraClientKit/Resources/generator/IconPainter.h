// The drawing recipes of the bundle's pictures: simple vector shapes (QPainterPath) drawn in
// point coordinates, so one recipe gives every scale.
#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <vector>

class QPainter;

namespace ovra::bundle {

struct ManifestEntry;

struct Recipe {
  QString name;
  int colours;     // how many colours the recipe takes
  bool needsText;  // draws the entry's text
  void (*draw)(QPainter& painter, const ManifestEntry& entry);
};

// The recipe of that name in any family (these, the input bar's, the camera's, the toolbox's and
// the editor's), or nullptr.
const Recipe* findRecipe(const QString& name);
// The general recipes: placeholders, badges, tiles, bubbles, faces, folders.
const std::vector<Recipe>& recipes();

}  // namespace ovra::bundle
