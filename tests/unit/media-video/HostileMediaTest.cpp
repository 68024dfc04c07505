// Files made to hurt: oversized claims, playlists and concat lists under a video's name, cut
// files, garbage and special files. Each gives its MediaError from every entry point that opens
// media, without a crash, a hang or a file written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/VideoExporter.h"
#include "platform/media/video/VideoFrameReader.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media-video/MediaVideoTest.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

// Builds broken or misleading media files and feeds each to probing, frame reading and export.
// Probe and reader must give the error kind listed for the file, and the exporter must fail
// exactly once. SetUp writes two valid clips that differ only in layout; cases() derives bad files
// from them or writes them from scratch, and each test walks through that table. The exporter test
// also looks at the directory afterwards, since a failed export must leave no file behind.
class HostileMediaTest : public test::MediaVideoTest {
 protected:
  void SetUp() override {
    MediaVideoTest::SetUp();
    test::ClipSpec spec;
    spec.frames = 24;
    good_ = path("good.mp4");
    ASSERT_TRUE(test::writeClip(queue_, good_, spec).ok());
    // With faststart the index stands at the front of the file, without it at the end. Cut in
    // half, the first clip keeps its index but loses media data, while the second loses the index
    // itself.
    spec.faststart = false;
    plain_ = path("plain.mp4");
    ASSERT_TRUE(test::writeClip(queue_, plain_, spec).ok());
  }
  std::string hostile(const std::string& name, const std::string& bytes) {
    const std::string p = path(name);
    EXPECT_TRUE(test::writeFile(p, bytes));
    return p;
  }

  struct Case {
    std::string name;
    std::string file;
    MediaErrorKind kind;
  };
  // Call this once per test: mkfifo fails if pipe.mp4 already exists.
  std::vector<Case> cases() {
    const std::string whole = test::readFile(good_);
    const std::string plain = test::readFile(plain_);
    // A plain open of a pipe for reading blocks until there is a writer, and here there is none,
    // so the pipe has to be recognised first or the test would hang.
    const std::string fifo = path("pipe.mp4");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The playlist and the concat list both point at the valid good.mp4. A reader that followed
    // them would succeed, so Refused shows that the list itself was turned away.
    return {
        {"claims 60000 x 60000 px",
         hostile("huge.mp4", test::withClaimedVideoSize(whole, 60000, 60000)),
         MediaErrorKind::TooLarge},
        {"playlist named .mp4",
         hostile("list.mp4",
                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + good_ + "\n#EXT-X-ENDLIST\n"),
         MediaErrorKind::Refused},
        {"concat list named .mp4",
         hostile("concat.mp4", "ffconcat version 1.0\nfile '" + good_ + "'\n"),
         MediaErrorKind::Refused},
        {"faststart file cut in half", hostile("half.mp4", whole.substr(0, whole.size() / 2)),
         MediaErrorKind::Corrupt},
        {"plain file cut in half", hostile("half-plain.mp4", plain.substr(0, plain.size() / 2)),
         MediaErrorKind::Corrupt},
        {"garbage", hostile("garbage.mp4", std::string(4096, '\x5a')), MediaErrorKind::Unsupported},
        {"empty", hostile("empty.mp4", ""), MediaErrorKind::Corrupt},
        {"fifo", fifo, MediaErrorKind::Refused},
        {"missing", path("missing.mp4"), MediaErrorKind::NotFound},
    };
  }

  std::string good_;
  std::string plain_;
};

TEST_F(HostileMediaTest, ProbeAndFrameReaderGiveTheirError) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    auto asset = MediaAsset::probe(MediaSource::file(c.file));
    ASSERT_FALSE(asset.ok());
    EXPECT_EQ(asset.error().kind, c.kind) << asset.error().message;
    EXPECT_EQ(MediaAsset::durationMs(c.file), 0);
    auto reader = VideoFrameReader::open(MediaSource::file(c.file));
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().kind, c.kind);
    // These two have no bytes to read: the pipe would block and the missing file is not there.
    if (c.file.find("pipe") == std::string::npos && c.file.find("missing") == std::string::npos) {
      // From memory there is no file name to go by, so the same kind has to follow from the
      // content alone.
      auto fromBytes = MediaAsset::probe(MediaSource::bytes(test::readFile(c.file)));
      ASSERT_FALSE(fromBytes.ok());
      EXPECT_EQ(fromBytes.error().kind, c.kind);
    }
  }
}

TEST_F(HostileMediaTest, ExporterFailsOnceAndWritesNothing) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string out =
        path("out-" + std::to_string(std::hash<std::string>{}(c.name)) + ".mp4");
    VideoExporter exporter(MediaSource::file(c.file), kExportPresetHighestQuality);
    exporter.setOutputPath(out);
    int calls = 0;
    std::optional<ExportResult> result;
    exporter.exportAsynchronously([&](const ExportResult& r) {
      ++calls;
      result = r;
    });
    ASSERT_TRUE(test::waitUntil(queue_, [&] { return result.has_value(); }));
    // Runs whatever is still queued, so that a second completion would be counted.
    queue_.drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result->status, ExportStatus::Failed);
    EXPECT_FALSE(test::fileExists(out));
  }
  // Only our two clips and the hostile files: no temporary export left behind.
  for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
    EXPECT_FALSE(name.startsWith("out-")) << name.toStdString();
    // A partial file under a temporary name counts as left behind too.
    EXPECT_FALSE(name.contains(".part")) << name.toStdString();
  }
}

}  // namespace
}  // namespace ovra::platform::media
