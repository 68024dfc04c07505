// Builds OvraClient.bundle from the kit's own data files: checks and copies the property
// lists, draws every picture of the manifest at @2x and @3x, draws every emoji of the three
// catalogues from the colour emoji font (a drawn face without it), and writes gif entries
// as two-frame GIFs. Any fault stops it with a message naming the file, line and entry.
//
//   ovra_bundle_generator --sources OvraClientKit/Resources --info build/Info.plist
//                         --out build/OvraClientKit/OvraClient.bundle [--images other.json]
//                         [--emoji-font "Noto Color Emoji"]
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EditorIconPainter.h"
#include "EmojiPainter.h"
#include "GifWriter.h"
#include "IconPainter.h"
#include "ImageManifest.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Regex.h"

namespace {

namespace fs = std::filesystem;
using ovra::platform::Expected;
using ovra::platform::Json;
using ovra::platform::makeError;
using ovra::platform::okStatus;
using ovra::platform::Status;

constexpr int kScales[] = {2, 3};
constexpr double kEmojiPoints = 40;
constexpr int kGifDelayCs = 40;
// Read in this order into one map, so when two catalogues disagree about a face, the message names
// the earlier file as the one it differs from.
const char* const kCatalogues[] = {"osNormal_face.plist", "emoji.plist", "gif_face.plist"};
const char* const kPlainLists[] = {"customInfo.plist"};

// sources, info and out must be given; images falls back to a file in sources, and the font name
// has its default here.
struct Options {
  fs::path sources;
  fs::path info;
  fs::path out;
  fs::path images;
  QString emojiFont = QStringLiteral("Noto Color Emoji");
};

struct Emoji {
  char32_t codePoint = 0;
  bool animated = false;
  std::string from;  // catalogue file, for messages
};

// Copies the bytes as they are, so a list that was parsed for checking keeps its own format and
// layout in the bundle.
Status copyFile(const fs::path& from, const fs::path& to) {
  auto bytes = ovra::platform::readFile(from);
  if (!bytes) return makeError(from.filename().string() + ": " + bytes.error().message);
  return ovra::platform::writeFileAtomically(to, *bytes, 0644);
}

// Checks a catalogue and collects its emoji by name.
Status readCatalogue(const fs::path& file, std::map<std::string, Emoji>& emoji) {
  const std::string name = file.filename().string();
  auto list = ovra::platform::readPropertyList(file);
  if (!list) return list.error();
  if (!list->is_array()) return makeError(name + ": not an array");
  // A face name is a bracketed run of Latin letters, digits or characters from 4e00 to 9fa5:
  // "[ok1]" passes, "[]" and "[a b]" don't. The name later becomes a file name, so widening the
  // pattern to slashes or dots would let an entry change the output path.
  static const auto pattern = *ovra::platform::Regex::make(R"(\[[a-zA-Z0-9\x{4e00}-\x{9fa5}]+\])");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& item = (*list)[i];
    const std::string where = name + " entry " + std::to_string(i);
    if (!item.is_object()) return makeError(where + ": not a dictionary");
    for (const char* key : {"face_name", "face_id", "code", "type"}) {
      // Presence and type are tested before the value is read, so the get calls further down can
      // rely on text being there.
      if (!item.contains(key) || !item[key].is_string() || item[key].get<std::string>().empty()) {
        return makeError(where + ": \"" + key + "\" must be non-empty text");
      }
    }
    const std::string face = item["face_name"].get<std::string>();
    if (!pattern.fullMatch(face)) return makeError(where + ": bad face_name " + face);
    const std::string code = item["code"].get<std::string>();
    char* end = nullptr;
    const unsigned long cp = std::strtoul(code.c_str(), &end, 16);
    // strtoul stops at the first character that isn't a hex digit, so anything left over is a
    // fault. "1F600" gives 128512 and passes; zero, values above 10FFFF and the surrogates D800 to
    // DFFF are refused, since none of them is a character that can be drawn.
    if (*end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return makeError(where + " " + face + ": bad code " + code);
    }
    Emoji e{char32_t(cp), item["type"].get<std::string>() == "gif", name};
    // emplace keeps an existing entry. The same face may therefore appear again, in this list or
    // another, as long as its code and animation agree with the first one.
    auto [it, added] = emoji.emplace(face, e);
    if (!added && (it->second.codePoint != e.codePoint || it->second.animated != e.animated)) {
      return makeError(where + " " + face + ": differs from its entry in " + it->second.from);
    }
  }
  return okStatus();
}

// QImage::save reports only success or failure, so the message can name the file but not the
// cause.
Status savePng(const QImage& image, const fs::path& path) {
  if (!image.save(QString::fromStdString(path.string()), "PNG")) {
    return makeError(path.filename().string() + ": cannot write");
  }
  return okStatus();
}

Status drawManifest(const fs::path& manifest, const fs::path& out) {
  auto text = ovra::platform::readFile(manifest);
  if (!text) return makeError(manifest.filename().string() + ": " + text.error().message);
  auto entries = ovra::bundle::readManifest(*text, manifest.filename().string());
  if (!entries) return entries.error();
  for (const auto& entry : *entries) {
    for (int scale : kScales) {
      // Rounds to whole pixels, halves upwards: 34.5 points at @3x are 103.5 and become 104.
      QImage image(int(std::lround(entry.points.width() * scale)),
                   int(std::lround(entry.points.height() * scale)),
                   QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn over
      // it.
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      // Recipes draw in points; this scaling turns them into pixels, so no recipe needs to know
      // the scale.
      painter.scale(scale, scale);
      ovra::bundle::findRecipe(entry.recipe)->draw(painter, entry);
      // Drawing has to be finished before the image is saved.
      painter.end();
      const std::string file = entry.name.toStdString() + "@" + std::to_string(scale) + "x.png";
      if (Status s = savePng(image, out / file); !s) return s;
    }
  }
  return okStatus();
}

Status drawEmoji(const std::map<std::string, Emoji>& emoji, const QString& family,
                 const fs::path& out) {
  const ovra::bundle::EmojiPainter painter(family);
  int drawn = 0;
  for (const auto& [face, e] : emoji) {
    // Despite its name this counts the emoji that the font lacks, once per emoji and not per
    // scale. They are still drawn and saved, and the count only feeds the warning at the end.
    if (!painter.hasGlyph(e.codePoint)) ++drawn;
    for (int scale : kScales) {
      const int pixels = int(kEmojiPoints * scale);
      const std::string file = face + "@" + std::to_string(scale) + "x.png";
      if (Status s = savePng(painter.draw(e.codePoint, pixels), out / file); !s) return s;
    }
    if (e.animated) {
      // The GIF exists in one size, 40 points at @2x, which is 80 pixels. Its second frame passes
      // 0.8 to the painter, where the first leaves the default.
      const int pixels = int(kEmojiPoints * 2);
      const QString path = QString::fromStdString((out / (face + ".gif")).string());
      Status s = ovra::bundle::writeGif(
          path, {painter.draw(e.codePoint, pixels), painter.draw(e.codePoint, pixels, 0.8)},
          kGifDelayCs);
      if (!s) return makeError(face + ".gif: " + s.error().message);
    }
  }
  // Goes to stderr as a warning and doesn't fail the build.
  if (drawn > 0) {
    std::fprintf(stderr, "bundle: %d emoji drawn as faces (font \"%s\" missing or without them)\n",
                 drawn, family.toUtf8().constData());
  }
  return okStatus();
}

// The viewers' loading animation: a ring of dots whose bright head goes round, 64 points @2x.
Status drawLoadingGif(const fs::path& out) {
  // Counts both frames and dots. With the two equal, the head moves on one dot per frame and the
  // last frame leads into the first without a jump.
  constexpr int kFrames = 8;
  constexpr int kPixels = 128;
  std::vector<QImage> frames;
  for (int f = 0; f < kFrames; ++f) {
    QImage image(kPixels, kPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Puts the origin in the middle, so that the rotation below carries each dot round the
    // picture's centre.
    painter.translate(kPixels / 2.0, kPixels / 2.0);
    painter.setPen(Qt::NoPen);
    for (int d = 0; d < kFrames; ++d) {
      // How many steps the dot lies behind the head. Adding kFrames keeps the remainder from going
      // negative: frame 2, dot 7 gives (2 - 7 + 8) % 8 = 3.
      const int age = (f - d + kFrames) % kFrames;
      // Grey falls from 255 at the head to 101 at age 7, while the radius below shrinks from 9 to
      // 4.8.
      const int grey = 255 - age * 22;
      painter.setBrush(QColor(grey, grey, grey));
      painter.save();
      painter.rotate(360.0 * d / kFrames);
      const double r = 9.0 - age * 0.6;
      painter.drawEllipse(QPointF(0, -kPixels * 0.34), r, r);
      painter.restore();
    }
    painter.end();
    frames.push_back(image);
  }
  const QString path = QString::fromStdString((out / "loading.gif").string());
  Status s = ovra::bundle::writeGif(path, frames, 10);
  if (!s) return makeError("loading.gif: " + s.error().message);
  return okStatus();
}

Status generate(const Options& o) {
  std::error_code ec;
  // The old bundle goes first, so that pictures no longer in the data don't linger and an old
  // Info.plist doesn't mark a half-built bundle as complete.
  fs::remove_all(o.out, ec);
  if (Status s = ovra::platform::ensureDirectory(o.out, 0755); !s) return s;
  for (const char* name : kPlainLists) {
    auto dict = ovra::platform::readPropertyList(o.sources / name);
    // Parsed only to check it; what lands in the bundle is the copy of the source file.
    if (!dict) return dict.error();
    if (!dict->is_object()) return makeError(std::string(name) + ": not a dictionary");
    if (Status s = copyFile(o.sources / name, o.out / name); !s) return s;
  }
  std::map<std::string, Emoji> emoji;
  for (const char* name : kCatalogues) {
    // Each catalogue is checked before it is copied, and all of them fill the map before drawEmoji
    // uses it.
    if (Status s = readCatalogue(o.sources / name, emoji); !s) return s;
    if (Status s = copyFile(o.sources / name, o.out / name); !s) return s;
  }
  if (Status s = drawManifest(o.images, o.out); !s) return s;
  if (Status s = drawEmoji(emoji, o.emojiFont, o.out); !s) return s;
  if (Status s = drawLoadingGif(o.out); !s) return s;
  // The sticker strip's pictures live in a bundle of their own beside the kit's.
  if (Status s = ovra::bundle::drawStickers(o.out.parent_path() / "Resources.bundle"); !s) return s;
  // Info.plist last: the build takes it as the sign that the bundle is complete.
  auto info = ovra::platform::readPropertyList(o.info);
  if (!info) return info.error();
  if (!info->is_object()) return makeError("Info.plist: not a dictionary");
  return copyFile(o.info, o.out / "Info.plist");
}

Expected<Options> parseOptions(const QStringList& args) {
  Options o;
  // Index 0 is the program's name. Options come in pairs: the word after an option is its value
  // whatever it looks like, and a repeated option overrides the earlier one.
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (i + 1 >= args.size()) return makeError("missing value after " + a.toStdString());
    const std::string v = args[++i].toStdString();
    if (a == "--sources") {
      o.sources = v;
    } else if (a == "--info") {
      o.info = v;
    } else if (a == "--out") {
      o.out = v;
    } else if (a == "--images") {
      o.images = v;
    } else if (a == "--emoji-font") {
      o.emojiFont = QString::fromStdString(v);
    } else {
      return makeError("unknown option " + a.toStdString());
    }
  }
  if (o.sources.empty() || o.info.empty() || o.out.empty()) {
    return makeError("usage: --sources <dir> --info <Info.plist> --out <bundle> [--images <file>]");
  }
  // Waits until all arguments are read, because the default depends on sources, which may come
  // last.
  if (o.images.empty()) o.images = o.sources / "images.json";
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin while the application object is built, so this must be set
  // before it. The offscreen plugin lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  auto options = parseOptions(QCoreApplication::arguments());
  if (!options) {
    std::fprintf(stderr, "bundle: %s\n", options.error().message.c_str());
    // Exit code 2 means a bad command line, 1 a fault while building the bundle.
    return 2;
  }
  if (Status s = generate(*options); !s) {
    std::fprintf(stderr, "bundle: %s\n", s.error().message.c_str());
    return 1;
  }
  return 0;
}
