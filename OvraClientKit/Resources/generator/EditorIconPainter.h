// The photo editor's own pictures: the clip screen's rotate, cancel and done buttons, the
// mosaic and video tool buttons, the mosaic brush's stamp (recipes for the manifest), and the
// twenty stickers of the sticker strip, a few of them animated.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/foundation/Expected.h"

namespace ovra::bundle {

struct Recipe;

const std::vector<Recipe>& editorRecipes();
// Writes Resources.bundle/StickingImages/stickers_0 ... stickers_19 (PNG, or GIF for the
// animated ones, at @2x and @3x) into folder, replacing what was there.
platform::Status drawStickers(const std::filesystem::path& folder);

}  // namespace ovra::bundle
