// Told when the voice NoxRecordManager plays has ended on its own.
#pragma once

namespace ovra {

class NoxRecordManagerDelegate {
 public:
  virtual ~NoxRecordManagerDelegate() = default;
  virtual void voiceDidPlayFinished() {}
};

}  // namespace ovra
