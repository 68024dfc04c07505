#include "platform/media/capture/SyntheticPicture.h"

#include <QFont>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace ovra::platform::media {

SyntheticPalette SyntheticPalette::back() {
  return {{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)}};
}

SyntheticPalette SyntheticPalette::front() {
  return {{QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 255), QColor(0, 0, 0)}};
}

QImage syntheticQuadrants(QSize size, std::int64_t frameNumber, const SyntheticPalette& palette) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  const int w = size.width(), h = size.height();
  const int hw = w / 2, hh = h / 2;
  QPainter p(&image);
  p.fillRect(0, 0, hw, hh, palette.quadrants[0]);
  p.fillRect(hw, 0, w - hw, hh, palette.quadrants[1]);
  p.fillRect(0, hh, hw, h - hh, palette.quadrants[2]);
  p.fillRect(hw, hh, w - hw, h - hh, palette.quadrants[3]);
  const int boxH = std::max(8, h / 5);
  const int boxW = std::max(16, w / 4);
  const QRect box((w - boxW) / 2, (h - boxH) / 2, boxW, boxH);
  p.fillRect(box, Qt::white);
  QFont font;
  font.setPixelSize(std::max(6, boxH * 3 / 4));
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, QString::number(frameNumber));
  return image;
}

PcmBuffer syntheticTone(std::int64_t firstSample, int frames, int sampleRate, int channels,
                        double frequency, double amplitude) {
  PcmBuffer pcm;
  pcm.sampleRate = sampleRate;
  pcm.channels = channels;
  pcm.time = sampleRate > 0 ? static_cast<double>(firstSample) / sampleRate : 0;
  pcm.samples.resize(static_cast<std::size_t>(std::max(0, frames)) * std::max(1, channels));
  const double step = 2 * std::numbers::pi * frequency / std::max(1, sampleRate);
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(step * static_cast<double>(firstSample + i));
    const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    for (int c = 0; c < channels; ++c) pcm.samples[static_cast<std::size_t>(i) * channels + c] = s;
  }
  return pcm;
}

}  // namespace ovra::platform::media
