/*
 * Turns a retry callback into one text entry and counts entries by whole-string equality, so a
 * query must spell out both numbers.
 */
#include "tests/support/client/ClientStateRecorder.h"

#include <algorithm>

namespace ovra::test {

void ClientStateRecorder::onReConnecting(std::int32_t retry, std::int32_t interval) {
  states.push_back("reconnecting " + std::to_string(retry) + " " + std::to_string(interval));
}

int ClientStateRecorder::count(const std::string& state) const {
  return static_cast<int>(std::count(states.begin(), states.end(), state));
}

}  // namespace ovra::test
