// One pass of arbitrary bytes through the image layer's parsers: the sniffer, every decoder
// behind ImageSource (header, a few frames, a thumbnail) and the EXIF reader. Shared by the
// libFuzzer targets and the corpus replay tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

void runImageDecoders(const std::uint8_t* data, std::size_t size);
void runExifReader(const std::uint8_t* data, std::size_t size);

}  // namespace ovra::fuzz
