// devservice-samples <folder>: writes the stand-in's sample media (picture.jpg, animation.gif,
// voice.amr, voice.mp4, video.mp4, manual.pdf) into folder. Run at build time; nothing is
// downloaded.
#include <cstdio>
#include <filesystem>
#include <string>

#include "devservice/samples/Samples.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: devservice-samples <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  using Writer = std::string (*)(const std::string&);
  const std::pair<const char*, Writer> samples[] = {
      {"picture.jpg", devservice::samples::writeJpeg},
      {"animation.gif", devservice::samples::writeGif},
      {"voice.amr", devservice::samples::writeVoice},
      {"voice.mp4", devservice::samples::writeVoiceMp4},
      {"video.mp4", devservice::samples::writeVideo},
      {"manual.pdf", devservice::samples::writePdf},
  };
  int failures = 0;
  for (const auto& [name, write] : samples) {
    // Written beside and renamed, so a failed run never leaves a half file under the name.
    const std::filesystem::path target = folder / name;
    const std::filesystem::path temp = folder / (std::string(name) + ".part");
    const std::string error = write(temp.string());
    if (error.empty()) {
      std::filesystem::rename(temp, target, ec);
      if (!ec) continue;
    }
    std::fprintf(stderr, "devservice-samples: %s: %s\n", name,
                 error.empty() ? ec.message().c_str() : error.c_str());
    std::filesystem::remove(temp, ec);
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
