// Drawing recipes of the toolbox pieces' pictures (input-bar kit, editor toolbox, older list
// rows), kept apart from the main set; findRecipe looks here too.
#pragma once

#include <vector>

#include "IconPainter.h"

namespace ovra::bundle {

const std::vector<Recipe>& toolboxRecipes();

}  // namespace ovra::bundle
