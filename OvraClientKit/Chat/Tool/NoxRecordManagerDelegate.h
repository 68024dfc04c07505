// Told when the voice NoxRecordManager plays has ended on its own, or could not be played.
#pragma once

#include <string>

namespace ovra {

class NoxRecordManagerDelegate {
 public:
  virtual ~NoxRecordManagerDelegate() = default;
  virtual void voiceDidPlayFinished() {}
  // The voice could not be played (no player for its bytes, or the player failed); nothing
  // plays any more. reason is short and holds no address.
  virtual void voiceDidPlayFailed(const std::string& reason) { voiceDidPlayFinished(); }
};

}  // namespace ovra
