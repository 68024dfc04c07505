// Drawing recipes of the input bar's buttons and the voice recording's pictures: the bar's
// voice, emoji, more, keyboard and delete keys, the recording HUD and the voice row's speaker.
#pragma once

#include <vector>

#include "IconPainter.h"

namespace ovra::bundle {

const std::vector<Recipe>& inputRecipes();

}  // namespace ovra::bundle
