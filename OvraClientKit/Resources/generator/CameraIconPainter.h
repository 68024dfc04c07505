// Drawing recipes of the camera screen's controls: flip, focus square, return, finish, flash
// and close.
#pragma once

#include <vector>

#include "IconPainter.h"

namespace ovra::bundle {

const std::vector<Recipe>& cameraRecipes();

}  // namespace ovra::bundle
