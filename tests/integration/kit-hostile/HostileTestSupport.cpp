#include "tests/integration/kit-hostile/HostileTestSupport.h"

#include <malloc.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include "platform/foundation/AsioMainQueue.h"
#include "platform/net/Http.h"

namespace ovra::test {
namespace {

std::int64_t statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

void appendPng(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

}  // namespace

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::int64_t peakResidentBytes() { return statusKb("VmHWM"); }
std::int64_t residentBytes() { return statusKb("VmRSS"); }

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_HOSTILE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_HOSTILE_SANITIZED 1
#endif

#ifdef OVRA_HOSTILE_SANITIZED
// The sanitizer keeps freed memory resident in a quarantine of 256 MB by default, which the
// peak-memory bounds here would read as the host's; a small one keeps its use-after-free
// checks and lets resident memory mean what the host holds.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }
#endif

std::int64_t heldBytes() {
#ifdef OVRA_HOSTILE_SANITIZED
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  // The allocator's bytes in use: resident memory would also count freed pages it keeps in
  // its arenas and the code pages the flood first ran.
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

bool putStandInFile(const platform::Json& run, const std::string& fileKey, const std::string& bytes,
                    const std::string& contentType) {
  platform::HttpRequest r;
  r.method = platform::HttpMethod::Post;
  r.url = run["controlUrl"].get<std::string>() + "/file";
  r.query = {{"fileKey", fileKey}, {"contentType", contentType}};
  r.bodyKind = platform::HttpBodyKind::Raw;
  r.raw = bytes;
  r.rawContentType = contentType;
  bool done = false;
  bool ok = false;
  platform::HttpClient::shared().send(r, [&](const platform::HttpResponse& reply) {
    ok = reply.ok();
    done = true;
  });
  platform::RunLoop::runUntil([&] { return done; }, std::chrono::seconds(30));
  return ok;
}

// Row by row through libpng: a sky-to-sea gradient with a sun, like a photo's colours.
std::string photoPng49Mpx() {
  constexpr int kSide = 7000;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendPng, nullptr);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  std::vector<png_byte> row(kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - 5200, dy = y - 1800;
      const bool sun = dx * dx + dy * dy < 600 * 600;
      const bool sea = y > 4200;
      row[x * 3 + 0] = png_byte(sun ? 255 : sea ? 20 + y % 7 : 90 + y * 100 / kSide);
      row[x * 3 + 1] = png_byte(sun ? 214 : sea ? 90 + (x + y) % 11 : 150 + y * 60 / kSide);
      row[x * 3 + 2] = png_byte(sun ? 10 : sea ? 160 : 235);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace ovra::test
