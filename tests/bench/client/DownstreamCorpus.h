// Typical downstream messages as the stand-in delivers them (plain text, online chatMessage of
// each kind, events, robot answers with rich text, customize, media) for the decode benchmark.
#pragma once

#include <string>
#include <vector>

namespace ovra::bench {

// Wraps every online payload of onlineFixtures (*.json) in a downstream "[MESSAGE]" record and
// adds the media and text samples of downstreamSamples; empty when nothing could be read.
std::vector<std::string> loadDownstreamCorpus(const std::string& onlineFixtures,
                                              const std::string& downstreamSamples);

}  // namespace ovra::bench
