// One pass of arbitrary bytes through the online model decoders: the payload's own event
// and chatMessage type, a few other event models and type codes picked by the input's
// bytes, and the customize answer. Shared by the libFuzzer target and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

// everyModel: run every event model and type code (the replay), not only the picked ones.
void runOnlineDecoders(const std::uint8_t* data, std::size_t size, bool everyModel = false);

}  // namespace ovra::fuzz
