#pragma once
// Writers of the stand-in's sample media, run at build time by devservice-samples. Each
// returns an empty string on success, else what went wrong.

#include <string>

namespace devservice::samples {

std::string writeJpeg(const std::string& path);      // 1024x768 landscape photo
std::string writeGif(const std::string& path);       // 160x120, 12 frames, loops
std::string writeVoice(const std::string& path);     // 3 s of a synthetic voice, AMR-NB 12.2
std::string writeVoiceMp4(const std::string& path);  // the same voice, AAC in MP4
std::string writeVideo(const std::string& path);     // 4 s H.264 + AAC MP4, moving picture
std::string writePdf(const std::string& path);       // two pages of text and drawing

// Voiced speech-like sound: 8 kHz mono 16-bit PCM, seconds long.
std::string voicePcm(double seconds);

}  // namespace devservice::samples
