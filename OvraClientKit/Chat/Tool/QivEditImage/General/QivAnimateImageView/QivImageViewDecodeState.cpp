/*
 * Holds the frames that pass from the decode worker to the view and works out how many may be
 * kept. Clearing raises generation, and store accepts only frames tagged with the current one, so
 * a late result cannot enter a newer buffer.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageViewDecodeState.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/MemoryReader.h"

namespace ovra {
namespace {

constexpr std::int64_t kBufferFloorBytes = 10 * 1024 * 1024;
constexpr double kMaxBufferFrames = 100;

}  // namespace

std::uint64_t QivImageViewDecodeState::maxBufferCountFor(std::uint64_t frameBytes,
                                                         std::int64_t totalMemory,
                                                         std::int64_t freeMemory,
                                                         std::uint64_t maxBufferSize) {
  // An unknown frame size counts as 1024 bytes, which avoids a division by zero.
  const double bytes = frameBytes == 0 ? 1024.0 : static_cast<double>(frameBytes);
  const double total = totalMemory < 0 ? -1.0 : static_cast<double>(totalMemory);
  const double free = static_cast<double>(freeMemory);
  std::int64_t max = static_cast<std::int64_t>(std::min(total * 0.2, free * 0.6));
  if (max <= kBufferFloorBytes) max = kBufferFloorBytes;
  // Applied after the floor, so a smaller limit wins. For 640000-byte frames, the 10 MiB floor
  // gives 16 frames and a 1 MiB limit gives 1.
  if (maxBufferSize != 0 && maxBufferSize < static_cast<std::uint64_t>(max))
    max = static_cast<std::int64_t>(maxBufferSize);
  const double frames = std::clamp(static_cast<double>(max) / bytes, 1.0, kMaxBufferFrames);
  return static_cast<std::uint64_t>(frames);
}

void QivImageViewDecodeState::calcMaxBufferCount() {
  const platform::MemoryReader& memory = platform::MemoryReader::shared();
  maxBufferCount =
      maxBufferCountFor(frameBytes, memory.totalBytes(), memory.freeBytes(), maxBufferSize);
}

void QivImageViewDecodeState::keepOnlyNextFrame() {
  std::lock_guard guard(lock);
  const std::uint64_t total = totalFrameCount;
  ++generation;
  pending.clear();
  if (total == 0) {
    buffer.clear();
    return;
  }
  // Wraps at the end: with 5 frames and index 4, frame 0 is kept.
  const std::uint64_t next = (curIndex + 1) % total;
  for (auto it = buffer.begin(); it != buffer.end();) {
    it = it->first == next ? std::next(it) : buffer.erase(it);
  }
}

void QivImageViewDecodeState::resetBuffer() {
  std::lock_guard guard(lock);
  ++generation;
  pending.clear();
  buffer.clear();
}

void QivImageViewDecodeState::store(std::uint64_t forGeneration, std::uint64_t index, Entry frame) {
  std::lock_guard guard(lock);
  // A stale result leaves pending untouched, since the same index may already be in work for the
  // new buffer.
  if (forGeneration != generation) return;
  pending.erase(index);
  buffer.emplace(index, std::move(frame));
}

}  // namespace ovra
