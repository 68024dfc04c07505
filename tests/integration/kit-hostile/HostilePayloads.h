// The hostile payloads of the service, generated: robot answers and cards with huge element
// and entry counts, rich text full of links or table rows, pictures of 49 Mpx, and the
// history card of 100,000 entries. Shared by the integration test and the benchmark.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace ovra::test {

struct HostilePayload {
  std::string name;
  // The online payloads ("chatMessage" events) that make up the case, pushed in order.
  std::vector<platform::Json> payloads;
};

// An agent's (senderType "1") or the robot's ("4") chat message of messageType.
platform::Json hostileChatMessage(int messageType, const std::string& content,
                                  const std::string& senderType = "1");
// A commodity card with entries extra-info entries.
platform::Json hostileCard(std::size_t entries);
// The live cases. pictureUrl(n) is the service's address of the 49-Mpx photo stored under
// photoKey (the n-th use of it, so that no two rows share a cache entry).
std::vector<HostilePayload> hostilePayloads(const std::string& photoKey,
                                            const std::function<std::string(int)>& pictureUrl);

}  // namespace ovra::test
