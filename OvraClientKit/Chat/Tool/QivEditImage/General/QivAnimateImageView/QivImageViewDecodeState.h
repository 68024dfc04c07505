// What QivImageView shares with its decode worker: the buffer of decoded frames (guarded by
// its lock), the growth counter and the caps. The view owns it; decode operations hold it
// weakly, so work that outlives the view finds it gone and stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace ovra {

struct QivImageFrame;

struct QivImageViewDecodeState {
  // A buffer entry: a decoded frame, or null for a frame that failed to decode.
  using Entry = std::shared_ptr<const QivImageFrame>;

  // Frames the buffer may hold for an image of frameBytes per frame: a fifth of the physical
  // and three fifths of the free memory, at least 10 MiB, at most maxBufferSize when that is
  // set; 1 to 100 frames. Unreadable memory figures (-1) give the 10 MiB floor.
  static std::uint64_t maxBufferCountFor(std::uint64_t frameBytes, std::int64_t totalMemory,
                                         std::int64_t freeMemory, std::uint64_t maxBufferSize);
  // maxBufferCount from the memory reader and the image's frame size; any thread.
  void calcMaxBufferCount();
  // Empties the buffer but for the frame after curIndex (all of it without frames); work in
  // flight for the old buffer is forgotten.
  void keepOnlyNextFrame();
  // Empties the buffer; work in flight for the old one will not be stored.
  void resetBuffer();
  // Stores a frame decoded for the buffer of generation (the main queue hands it over).
  void store(std::uint64_t generation, std::uint64_t index, Entry frame);

  std::mutex lock;
  // Under lock.
  std::map<std::uint64_t, Entry> buffer;
  std::set<std::uint64_t> pending;  // decoded or being decoded, not yet stored
  std::uint64_t generation = 0;

  std::atomic<std::int64_t> incrBufferCount{0};
  std::atomic<std::uint64_t> maxBufferCount{1};
  std::atomic<std::uint64_t> totalFrameCount{0};
  std::atomic<std::uint64_t> curIndex{0};
  std::atomic<std::uint64_t> maxBufferSize{0};
  std::atomic<std::uint64_t> frameBytes{0};
};

}  // namespace ovra
