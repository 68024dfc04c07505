// The generated OvraClient.bundle: every picture the manifest and the catalogues name, at its
// declared size; the Info dictionary; a bad manifest line stops the generator naming it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-values/Screens.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using platform::Json;

// OVRA_RESOURCE_DIR must be set in the environment: getenv gives null otherwise, and a path cannot
// be built from that.
fs::path bundleFolder() { return fs::path(std::getenv("OVRA_RESOURCE_DIR")) / "OvraClient.bundle"; }

// Sizes are in points. caps is set only for pictures that are meant to be stretched, and the tests
// use its presence to tell those apart.
struct Picture {
  std::string name;
  QSizeF points;
  std::optional<QSizeF> caps;
};

// The manifest holds one JSON object per line and is not a JSON document as a whole, so it is
// parsed line by line, passing over blank lines and those starting with "//". A file that cannot
// be opened gives an empty list, which the minimum count and the set of stretched names turn into
// failures.
std::vector<Picture> manifest() {
  std::vector<Picture> out;
  std::ifstream in(fs::path(OVRA_KIT_RESOURCES_SOURCE) / "images.json");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with("//")) continue;
    const Json j = Json::parse(line);
    Picture p{j["name"], QSizeF(j["points"][0], j["points"][1]), std::nullopt};
    if (j.contains("caps")) p.caps = QSizeF(j["caps"][0], j["caps"][1]);
    out.push_back(p);
  }
  return out;
}

// Every emoji of the three catalogues, by name, with whether it is animated.
std::map<std::string, bool> catalogueFaces() {
  std::map<std::string, bool> faces;
  for (const auto& catalogue : {NoxFaceManager::customEmotion(), NoxFaceManager::emojiEmotion(),
                                NoxFaceManager::gifEmotion()}) {
    EXPECT_TRUE(catalogue);
    // The null catalogue has already been recorded as a failure; skipping it lets the other
    // catalogues still be checked.
    if (!catalogue) continue;
    // A name may occur in more than one catalogue. The entry starts as false and stays true once
    // any of them calls it a gif, whatever order they come in.
    for (const auto& e : *catalogue) faces[e->face_name] = faces[e->face_name] || e->type == "gif";
  }
  return faces;
}

// A file that is absent or cannot be decoded gives a null image and no error, so callers check
// isNull before they trust a size.
QImage load(const std::string& file) {
  return QImage(QString::fromStdString((bundleFolder() / file).string()));
}

class BundleTest : public ::testing::Test {
 protected:
  test::UiTestDriver ui;
};

TEST_F(BundleTest, EveryManifestPictureExistsAtTwoAndThreeTimesItsSize) {
  const auto pictures = manifest();
  ASSERT_GE(pictures.size(), 24u);
  for (const auto& p : pictures) {
    for (int scale : {2, 3}) {
      const QImage image = load(p.name + "@" + std::to_string(scale) + "x.png");
      ASSERT_FALSE(image.isNull()) << p.name << " @" << scale;
      // A picture of 10 by 10 points must be 20 by 20 pixels at @2x and 30 by 30 at @3x.
      EXPECT_EQ(image.size(), (p.points * scale).toSize()) << p.name << " @" << scale;
    }
    // Loading by name must report the size in points, the same as the manifest whichever scale of
    // file was picked.
    EXPECT_EQ(platform::Image::named(QString::fromStdString("OvraClient.bundle/" + p.name)).size(),
              p.points)
        << p.name;
  }
  // The names the kit's Parts read are all there.
  std::set<std::string> names;
  // The names go into a set so that each needed one is looked up by itself, and an absent one is
  // reported by name.
  for (const auto& p : pictures) names.insert(p.name);
  for (const char* needed : {"loadImage",
                             "video_play_btn_bg",
                             "onlinePic",
                             "onlineCamera",
                             "sharemore_file",
                             "onlineRengong",
                             "onlineCloseChat",
                             "Filemp3",
                             "Fileppt",
                             "Filedoc",
                             "FileExcel",
                             "Filetxt",
                             "Fileunknown",
                             "liaotianbeijing1",
                             "liaotianbeijing2",
                             "liaotianfile",
                             "custombeijing1",
                             "default_avatar",
                             "customer_service_default_avatar",
                             "chatBox_voice",
                             "chatBox_emotion",
                             "chatBox_extendBoard",
                             "chatBox_keyboard",
                             "chatBox_delete"}) {
    EXPECT_TRUE(names.count(needed)) << needed;
  }
}

TEST_F(BundleTest, NineSlicePicturesStretchWithoutSeams) {
  std::set<std::string> checked;
  for (const auto& p : manifest()) {
    if (!p.caps) continue;
    checked.insert(p.name);
    const QImage image = load(p.name + "@2x.png").convertToFormat(QImage::Format_ARGB32);
    // The stretched column (row) must look like the one after it, or stretching smears.
    const int column = int(p.caps->width() * 2), row = int(p.caps->height() * 2);
    for (int y = 0; y < image.height(); ++y) {
      EXPECT_EQ(image.pixel(column, y), image.pixel(column + 2, y)) << p.name << " y=" << y;
    }
    for (int x = 0; x < image.width(); ++x) {
      EXPECT_EQ(image.pixel(x, row), image.pixel(x, row + 2)) << p.name << " x=" << x;
    }
  }
  // The message bubbles and the input bar's hold-to-talk pill are the stretched ones.
  const std::set<std::string> stretched = {"liaotianbeijing1",  "liaotianbeijing2",
                                           "liaotianfile",      "custombeijing1",
                                           "q_white_input_btn", "q_white_input_press_btn"};
  // Comparing whole sets works both ways: a bubble that lost its caps fails, and so does a new
  // stretched picture that is not listed here. It also keeps an empty manifest from passing
  // because the loop checked nothing.
  EXPECT_EQ(checked, stretched);
}

TEST_F(BundleTest, EveryCatalogueEmojiHasItsPicture) {
  const auto faces = catalogueFaces();
  ASSERT_GE(faces.size(), 50u);
  for (const auto& [face, animated] : faces) {
    for (int scale : {2, 3}) {
      const QImage image = load(face + "@" + std::to_string(scale) + "x.png");
      ASSERT_FALSE(image.isNull()) << face;
      // Emoji are 40 points square, so 80 pixels at @2x and 120 at @3x.
      EXPECT_EQ(image.size(), QSize(40 * scale, 40 * scale)) << face;
    }
    if (animated) {
      QImageReader gif(QString::fromStdString((bundleFolder() / (face + ".gif")).string()));
      EXPECT_TRUE(gif.supportsAnimation()) << face;
      EXPECT_EQ(gif.imageCount(), 2) << face;
    }
  }
  // Drawn from the colour font: the smile is yellow and dark, not one flat colour.
  const QImage smile = load("[微笑]@2x.png");
  // In the 80 by 80 picture this is halfway across and a quarter of the way down. High red and
  // green with low blue make yellow, while a grey or white pixel would fail on blue.
  const QColor middle = smile.pixelColor(40, 20);
  EXPECT_GT(middle.red(), 200);
  EXPECT_GT(middle.green(), 150);
  EXPECT_LT(middle.blue(), 120);
}

TEST_F(BundleTest, TheInfoDictionaryAndPlistsAreReadFromTheBuild) {
  const auto kit = platform::ResourceBundle::main().bundleNamed("OvraClient");
  ASSERT_TRUE(kit);
  // The version is checked twice: against the value the build passes in, and against a literal, so
  // a change made in the build settings alone still shows up here.
  EXPECT_EQ(kit->infoString("CFBundleShortVersionString"), OVRA_EXPECTED_SHORT_VERSION);
  EXPECT_EQ(kit->infoString("CFBundleShortVersionString"), "1.5.8");
  EXPECT_EQ(kit->infoString("CFBundleVersion"), OVRA_EXPECTED_BUILD_NUMBER);
  EXPECT_TRUE(kit->pathForResource("customInfo", "plist"));
}

// Runs the generator on the kit's sources with another manifest; exit status and messages.
std::pair<int, std::string> runGenerator(const std::string& images, const fs::path& dir) {
  const fs::path manifestFile = dir / "bad.json";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the generator opens the file.
  std::ofstream(manifestFile) << images;
  // The pipe carries only standard output, so 2>&1 is needed to catch the error messages. The
  // offscreen platform lets the generator run without a display. The single quotes keep paths with
  // spaces whole, but a path must not contain a single quote itself.
  const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + OVRA_BUNDLE_GENERATOR +
                              "' --sources '" + OVRA_KIT_RESOURCES_SOURCE + "' --info '" +
                              OVRA_KIT_INFO_PLIST + "' --out '" + (dir / "out").string() +
                              "' --images '" + manifestFile.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buf[512];
  while (pipe && std::fgets(buf, sizeof buf, pipe)) output += buf;
  // pclose waits for the command and returns a wait status, not the exit code, hence the macros
  // below. If the pipe never opened, -1 does not count as a normal exit either, so the caller gets
  // -1, which matches neither of the expected codes 0 and 1.
  const int status = pipe ? ::pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(BundleTest, ABadManifestLineStopsTheGeneratorNamingIt) {
  const std::string good =
      R"({"name": "ok", "points": [10, 10], "recipe": "play", "colours": ["#000", "#fff"]})";
  struct Case {
    std::string line;
    std::string message;
  };
  // Each line breaks one rule and the message must name the file, the line, the entry and the
  // fault. In x8, for example, the second cap of 30 lies beyond a height of 20, so nothing is left
  // to stretch. The last line is cut off in the middle of its object, so no name can be read from
  // it and the message says "(no name)".
  const Case cases[] = {
      {R"({"name": "x1", "points": [10, 10], "recipe": "spiral", "colours": []})",
       "bad.json:2: x1: unknown recipe \"spiral\""},
      {R"({"name": "x2", "points": [10, 10], "recipe": "play", "colours": ["#000", "pink-ish"]})",
       "bad.json:2: x2: bad colour"},
      {R"({"name": "x3", "points": [10, 10], "recipe": "play", "colours": ["#000"]})",
       "bad.json:2: x3: recipe \"play\" takes 2 colours"},
      {R"({"name": "x4", "points": [0, 10], "recipe": "play", "colours": ["#000", "#fff"]})",
       "bad.json:2: x4: \"points\""},
      {R"({"name": "../x5", "points": [10, 10], "recipe": "play", "colours": ["#000", "#fff"]})",
       "bad.json:2: ../x5: name must be a plain file name"},
      {R"({"name": "ok", "points": [10, 10], "recipe": "play", "colours": ["#000", "#fff"]})",
       "bad.json:2: ok: name listed twice"},
      {R"({"name": "x7", "points": [10, 10], "recipe": "play", "colours": ["#000", "#fff"], "size": 1})",
       "bad.json:2: x7: unknown key \"size\""},
      {R"({"name": "x8", "points": [20, 20], "recipe": "bubble-plain", "colours": ["#000", "#fff"], "caps": [10, 30]})",
       "bad.json:2: x8: \"caps\" must leave a stretchable middle"},
      {R"({"name": "x9", "points": [40, 48], "recipe": "document", "colours": ["#000", "#fff", "#000"]})",
       "bad.json:2: x9: recipe \"document\" needs \"text\""},
      {R"({"name": "x10", "points": [10, 10],)", "bad.json:2: (no name): not a JSON object"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so output from an earlier run cannot affect the check for
    // Info.plist.
    platform::testing::TempDir dir;
    const auto [status, output] = runGenerator(good + "\n" + c.line + "\n", dir.path());
    EXPECT_EQ(status, 1) << c.line << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    // A failed run must not leave an Info.plist behind, or the folder could be taken for a
    // finished bundle.
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "Info.plist")) << c.line;
  }
  // The counterpart of the cases above: the good line alone succeeds, which shows that the
  // failures came from the second line and not from the first or from the command.
  platform::testing::TempDir dir;
  const auto [status, output] = runGenerator(good + "\n", dir.path());
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "Info.plist"));
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "ok@3x.png"));
}

// A grid of pictures with their names under them, on phone-sized screens: as many pages as
// the pictures need, <file>.png when one is enough, else <file>-1.png, <file>-2.png, ...
struct SheetItem {
  std::string name;
  // The size to draw at, in points, which may differ from the picture's own size.
  QSizeF shown;
  std::optional<QSizeF> caps;
};

// True when next to nothing of a picture stands out from background (a white icon drawn for
// dark screens): under 3% of its opaque pixels differ from it in lightness by more than 0.1.
bool fadesInto(const QImage& picture, const QColor& background) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  double visible = 0, opaque = 0;
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      const QColor c = argb.pixelColor(x, y);
      // Pixels less than half opaque, such as smoothed edges, are left out because what they show
      // is mostly the background.
      if (c.alphaF() < 0.5) continue;
      opaque += 1;
      visible += std::abs(c.lightnessF() - background.lightnessF()) > 0.1 ? 1 : 0;
    }
  }
  // The first test avoids dividing by zero and makes a fully transparent picture count as not
  // fading. With 1000 opaque pixels, 29 that stand out give 0.029 and true, while 30 give 0.03 and
  // false.
  return opaque > 0 && visible / opaque < 0.03;
}

// Lays the items out row by row, saves each page, then renders it again to check that each picture
// painted something. The cell and its label must fit at least once into the height and there must
// be at least one column, or perPage would be zero and the page count would divide by it.
void contactSheet(const std::vector<SheetItem>& items, int columns, double cell,
                  const QString& file) {
  constexpr double kTop = 54, kLabel = 30, kBottom = 34;
  const QColor background(0xF3, 0xF4, 0xF6);
  // The space between the margins is 812 - 54 - 34 = 724. Cells of 50 take 80 with their label, so
  // 9 rows of 7 make 63 a page; cells of 90 take 120, so 6 rows of 4 make 24.
  const int rows = int((812 - kTop - kBottom) / (cell + kLabel));
  const std::size_t perPage = std::size_t(rows * columns);
  // Rounds up: with 63 a page, 63 items need one page and 64 need two. An empty list gives no
  // pages, so nothing is saved or checked.
  const std::size_t pages = (items.size() + perPage - 1) / perPage;
  const QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", 9);
  // Centres the grid on the 375 wide screen: 7 columns of 50 leave 12.5 on each side, 4 columns of
  // 90 leave 7.5.
  const double left = (375 - columns * cell) / 2;
  for (std::size_t page = 0; page < pages; ++page) {
    // Each page gets its own driver, so no views from the page before are left on it.
    test::UiTestDriver ui;
    ui.root().setBackgroundColor(background);
    struct Shown {
      std::string name;
      QRectF frame;
      QColor behind;
    };
    std::vector<Shown> shownAt;
    for (std::size_t i = page * perPage; i < std::min(items.size(), (page + 1) * perPage); ++i) {
      // The position within this page. With 7 columns, slot 8 gives 8 % 7 = 1 and 8 / 7 = 1, the
      // second column of the second row. The division by columns below must stay a whole-number
      // one, so it is converted to double only afterwards.
      const std::size_t slot = i - page * perPage;
      const double x = left + double(slot % columns) * cell;
      const double y = kTop + double(slot / columns) * (cell + kLabel);
      const auto& [name, shown, caps] = items[i];
      platform::Image image =
          platform::Image::named(QString::fromStdString("OvraClient.bundle/" + name));
      // Marks the part that may stretch before the picture is put into a frame of another size, so
      // the corners keep their shape.
      if (caps) image = image.stretchable(caps->width(), caps->height());
      const QRectF frame(x + (cell - shown.width()) / 2, y + (cell - shown.height()) / 2,
                         shown.width(), shown.height());
      // An icon drawn for dark screens is shown on a dark tile, as those screens show it
      // (stretched backgrounds stay on the sheet's own colour).
      QColor behind = background;
      if (!caps && fadesInto(image.pixels(), background)) {
        behind = QColor(0x3A, 0x3A, 0x3C);
        // The tile has to be added before the picture, since later subviews are drawn on top.
        // Inset by 4 on each side, it is 82 wide in a cell of 90, enough for pictures up to 80
        // wide.
        auto* tile = ui.root().addSubview(
            std::make_unique<platform::View>(QRectF(x + 4, y + 4, cell - 8, cell - 8)));
        tile->setBackgroundColor(behind);
        tile->setCornerRadius(8);
      }
      ui.root().addSubview(std::make_unique<platform::ImageView>(frame))->setImage(image);
      // The colour behind is kept for each picture, because the check after rendering has to
      // compare with the tile where there is one and with the sheet elsewhere.
      shownAt.push_back({name, frame, behind});
      auto* label = ui.root().addSubview(
          std::make_unique<platform::Label>(QRectF(x + 2, y + cell + 1, cell - 4, 28)));
      label->setFont(font);
      label->setNumberOfLines(2);
      label->setLineBreakMode(platform::LineBreakMode::CharWrap);
      label->setTextAlignment(platform::TextAlignment::Center);
      label->setTextColor(QColor(0x55, 0x55, 0x55));
      label->setText(QString::fromStdString(name));
    }
    ui.layout();
    const QString state = pages == 1 ? file : file + "-" + QString::number(page + 1);
    EXPECT_TRUE(ui.savePng(test::screenPath("bundle", state)));
    // Every picture painted something of its own where it is shown.
    const QImage shot = ui.render(nullptr, 1);
    for (const auto& [name, frame, behind] : shownAt) {
      int painted = 0;
      // Frames may start at half points, so the area is widened to whole pixels, then cut to the
      // picture so that pixelColor is never asked for a point outside it.
      const QRect area = frame.toAlignedRect().intersected(shot.rect());
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          // An exact comparison: one pixel that differs at all from the colour behind is enough to
          // count as painted.
          painted += shot.pixelColor(x, y) != behind;
        }
      }
      EXPECT_GT(painted, 0) << name << " on " << state.toStdString();
    }
  }
}

TEST_F(BundleTest, ContactSheets) {
  std::vector<SheetItem> faces;
  // Whether a face is animated does not matter here; each is drawn at 34 points in a cell of 50.
  for (const auto& [face, animated] : catalogueFaces()) faces.push_back({face, {34, 34}, {}});
  contactSheet(faces, 7, 50, "emoji");

  std::vector<SheetItem> pictures;
  for (const auto& p : manifest()) {
    QSizeF shown = p.points;
    // Bubbles shown stretched, as rows use them.
    if (p.caps) shown = QSizeF(80, 56);
    // Only the width triggers scaling, but the result fits a square of 80 with its proportions
    // kept: 160 by 40 becomes 80 by 20, and 100 by 200 becomes 40 by 80. Stretched pictures are
    // already exactly 80 wide and stay as set above.
    if (shown.width() > 80) shown.scale(80, 80, Qt::KeepAspectRatio);
    pictures.push_back({p.name, shown, p.caps});
  }
  contactSheet(pictures, 4, 90, "icons");
}

}  // namespace
}  // namespace ovra
