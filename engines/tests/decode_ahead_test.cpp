// Decoding ahead on a thread of its own: what Take gives is what decoding on the caller's thread
// gives, whenever Take comes, with every file read once; the files chosen are those the display
// draws; and a bitmap cache draws adopted pixels without reading their files.
#include "engines/decode_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engines/bitmap_cache.h"
#include "engines/bmp.h"
#include "engines/software_display.h"

namespace lumivane {
namespace {

// Files from memory that two threads may read at once: every read noted with the thread that
// made it, and reads of `gated` held until Open.
class SharedFiles : public FileSource {
 public:
  void Add(const std::string& path, std::vector<std::uint8_t> bytes) { files_[path] = std::move(bytes); }
  void Add(const std::string& path, const Image& image) { Add(path, EncodeBmp24(image)); }
  void Gate(const std::string& path) { gated_ = path; }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override {
    {
      std::unique_lock lock(mutex_);
      readers_[path].push_back(std::this_thread::get_id());
      changed_.notify_all();
      if (path == gated_) changed_.wait(lock, [&] { return open_; });
    }
    const auto it = files_.find(path);  // not changed while reads are under way
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }
  bool Exists(const std::string& path) override { return files_.count(path) != 0; }

  // Waits until `count` reads have begun, or gives up after a few seconds.
  bool AwaitReads(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return Reads() >= count; });
  }
  std::map<std::string, std::vector<std::thread::id>> readers() {
    std::lock_guard lock(mutex_);
    return readers_;
  }

 private:
  std::size_t Reads() const {
    std::size_t n = 0;
    for (const auto& [path, who] : readers_) n += who.size();
    return n;
  }
  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::string gated_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::map<std::string, std::vector<std::thread::id>> readers_;
};

// A picture with something in every channel, light and dark, different for each seed.
Image Sample(int width, int height, std::uint32_t seed) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at(x, y) = ((x * 37 + y * 11 + int(seed) * 53) % 5 == 0) ? 0 : (seed * 0x9E3779u + std::uint32_t(x * 0x10203 + y * 0x30201)) & 0xFFFFFF;
  return image;
}

void ExpectSamePicture(const Picture& got, const Picture& want, const std::string& what) {
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_TRUE(got.pixels == want.pixels) << what;
  EXPECT_TRUE(got.row_first == want.row_first) << what;
  ASSERT_EQ(got.spans.size(), want.spans.size()) << what;
}

// The files of these tests: pictures under each kind of key, one that is read but is no picture,
// and one that is not there.
struct Fixture {
  SharedFiles files;
  std::vector<FileToDecode> wanted{
      {"light.bmp", kKeyBlack, {}}, {"keyed.bmp", kKeyTopLeft, {}}, {"opaque.bmp", -3, {}},
      {"broken.bmp", kKeyBlack, {}}, {"missing.bmp", kKeyBlack, {}}, {"light.bmp", -3, {}}};
  Fixture() {
    files.Add("light.bmp", Sample(61, 17, 1));
    files.Add("keyed.bmp", Sample(23, 40, 2));
    files.Add("opaque.bmp", Sample(9, 9, 3));
    files.Add("broken.bmp", std::vector<std::uint8_t>{'B', 'M', 1, 2, 3});
  }
  // What decoding each readable file here and now gives, and which files cannot be read.
  void ExpectAsDecodedHere(const DecodeAhead::Taken& taken) {
    std::vector<FileToDecode> readable;
    for (const FileToDecode& f : wanted)
      if (f.path != "missing.bmp") readable.push_back(f);
    ASSERT_EQ(taken.pictures.size(), readable.size());
    for (std::size_t i = 0; i < readable.size(); ++i) {
      EXPECT_EQ(taken.pictures[i].file, readable[i]);
      Picture here;
      ASSERT_TRUE(DecodeFile(files, readable[i].path, readable[i].key, here));
      ExpectSamePicture(taken.pictures[i].pixels, here, readable[i].path + " key " + std::to_string(readable[i].key));
    }
    EXPECT_TRUE(taken.pictures[3].pixels.empty()) << "a file that is no picture gives an empty one";
  }
};

TEST(DecodeAhead, TakenAfterTheThreadFinishedEqualsDecodingHere) {
  Fixture f;
  DecodeAhead ahead(f.files, f.wanted, 37, 23);
  ASSERT_TRUE(f.files.AwaitReads(f.wanted.size()));
  const DecodeAhead::Taken taken = ahead.Take();
  const auto readers = f.files.readers();  // before the files are read here to compare
  f.ExpectAsDecodedHere(taken);
  EXPECT_EQ(taken.back_buffer.width, 37);
  EXPECT_EQ(taken.back_buffer.height, 23);
  ASSERT_EQ(taken.back_buffer.pixels.size(), 37u * 23u);
  EXPECT_TRUE(std::all_of(taken.back_buffer.pixels.begin(), taken.back_buffer.pixels.end(),
                          [](std::uint32_t p) { return p == 0; }));
  // each file (twice for the one wanted under two keys) read once, all on the other thread
  for (const auto& [path, who] : readers) {
    EXPECT_EQ(who.size(), path == "light.bmp" ? 2u : 1u) << path;
    for (const auto& id : who) EXPECT_NE(id, std::this_thread::get_id()) << path;
  }
  EXPECT_TRUE(ahead.Take().pictures.empty()) << "a second Take gives nothing";
}

// The thread is held on its first file: Take decodes the rest itself, then waits for that one.
TEST(DecodeAhead, TakenWhileTheThreadIsBusyDecodesTheRestHereOnce) {
  Fixture f;
  f.files.Gate("light.bmp");
  DecodeAhead ahead(f.files, f.wanted, 0, 0);
  ASSERT_TRUE(f.files.AwaitReads(1));  // the thread is at the gate
  // opened only once Take has read everything else, so all of that was read here
  std::thread opener([&] {
    f.files.AwaitReads(f.wanted.size());
    f.files.Open();
  });
  const DecodeAhead::Taken taken = ahead.Take();
  opener.join();
  const auto readers = f.files.readers();
  f.ExpectAsDecodedHere(taken);
  EXPECT_TRUE(taken.back_buffer.empty()) << "none asked for";
  std::size_t here = 0, there = 0;
  for (const auto& [path, who] : readers)
    for (const auto& id : who) (id == std::this_thread::get_id() ? here : there) += 1;
  EXPECT_EQ(there, 1u) << "the thread decoded the gated file only";
  EXPECT_EQ(here + there, f.wanted.size()) << "no file was read twice";
  EXPECT_NE(readers.at("light.bmp").front(), std::this_thread::get_id());
}

// The back buffer may be taken first, at once or once the thread is at work on the pictures;
// the pictures follow with Take.
TEST(DecodeAhead, TheBackBufferTakenBeforeThePictures) {
  for (const bool thread_busy : {false, true}) {
    SCOPED_TRACE(thread_busy ? "thread at work" : "at once");
    Fixture f;
    DecodeAhead ahead(f.files, f.wanted, 50, 3);
    if (thread_busy) {
      ASSERT_TRUE(f.files.AwaitReads(1));  // past the back buffer
    }
    const Image back = ahead.TakeBackBuffer();
    ASSERT_EQ(back.pixels.size(), 150u);
    EXPECT_EQ(back.width, 50);
    EXPECT_TRUE(std::all_of(back.pixels.begin(), back.pixels.end(), [](std::uint32_t p) { return p == 0; }));
    EXPECT_TRUE(ahead.TakeBackBuffer().empty()) << "given once";
    const DecodeAhead::Taken taken = ahead.Take();
    EXPECT_TRUE(taken.back_buffer.empty());
    f.ExpectAsDecodedHere(taken);
  }
}

TEST(DecodeAhead, LeftWithoutTakeEndsItsThread) {
  Fixture f;
  for (int i = 0; i < 20; ++i) {
    DecodeAhead ahead(f.files, f.wanted, 640, 480);  // gone before or while it works
  }
  DecodeAhead nothing(f.files, {}, 0, 0);
  const DecodeAhead::Taken taken = nothing.Take();
  EXPECT_TRUE(taken.pictures.empty());
  EXPECT_TRUE(taken.back_buffer.empty());
}

// ---- which files the display will draw ----

TEST(FilesDrawnFor, PicksTheTwinsAndPiecesTheDisplayDraws) {
  SharedFiles files;
  // "bg" has both twins and all three pieces, each piece with a 2x twin only; "flag" no twin.
  for (const char* name : {"a/bg.bmp", "a/2x/bg.bmp", "a/3x/bg.bmp", "a/bg-left.bmp", "a/bg-right.bmp",
                           "a/bg-below.bmp", "a/2x/bg-left.bmp", "a/2x/bg-right.bmp", "a/2x/bg-below.bmp",
                           "a/flag.bmp"})
    files.Add(name, Image(1, 1));
  const std::vector<PictureAt> pictures{{"a/bg.bmp", kKeyBlack}, {"a/flag.bmp", kKeyTopLeft}};
  struct Case {
    int width, height;  // of the output; the logical display is 800 x 600
    std::vector<std::string> drawn;
  } cases[] = {
      {800, 600, {"a/bg.bmp", "a/flag.bmp"}},                    // the logical size: no pieces shown
      {1000, 750, {"a/bg.bmp", "a/flag.bmp"}},                   // 1.25 still from the files themselves
      {1280, 1024, {"a/2x/bg.bmp", "a/2x/bg-below.bmp", "a/flag.bmp"}},  // 1.6, room below only
      {2560, 1440, {"a/2x/bg.bmp", "a/2x/bg-left.bmp", "a/2x/bg-right.bmp", "a/flag.bmp"}},  // 2.4
      {3840, 2160, {"a/3x/bg.bmp", "a/2x/bg-left.bmp", "a/2x/bg-right.bmp", "a/flag.bmp"}},  // 3.6
      {801, 600, {"a/bg.bmp", "a/bg-left.bmp", "a/bg-right.bmp", "a/flag.bmp"}},  // half a column each side rounds to one on the left
      {0, 600, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<std::string> got;
    for (const FileToDecode& f : FilesDrawnFor(files, pictures, c.width, c.height, 800, 600)) {
      got.push_back(f.path);
      EXPECT_EQ(f.key, f.path.find("flag") != std::string::npos ? kKeyTopLeft : kKeyBlack) << f.path;
    }
    EXPECT_EQ(got, c.drawn);
  }
}

// The twins chosen ahead are those the display reads when it draws the pictures at that scale.
TEST(FilesDrawnFor, AgreesWithTheDisplaysOwnChoice) {
  for (const int width : {800, 1000, 1100, 1600, 2000, 2100, 2400, 3000, 4000}) {
    SCOPED_TRACE(width);
    SharedFiles files;
    for (const auto& [name, factor] : {std::pair{"bg.bmp", 1}, {"2x/bg.bmp", 2}, {"3x/bg.bmp", 3}}) {
      files.Add(name, Image(100 * factor, 10 * factor, 0x808080));
    }
    const int height = width * 3 / 4;
    struct Clock0 : Clock {
      std::uint32_t NowMs() override { return 0; }
    } clock;
    struct Nowhere : Presenter {
      void Present(const Image&, const std::vector<PixelRect>&) override {}
    } presenter;
    SoftwareDisplay display(clock, files, presenter, nullptr);
    display.SetOutputSize(width, height);
    ASSERT_TRUE(display.OpenDisplay(800, 600, 32, ""));
    const SpriteId id = display.CreateSprite();
    display.LoadFrame(id, 1, "bg.bmp", -3);
    display.Draw(id);
    display.Flip();
    std::set<std::string> read_whole;
    for (const auto& [path, who] : files.readers())
      if (path != "bg.bmp" || display.scale() <= BitmapCache::kTwinReach) read_whole.insert(path);
    const auto ahead = FilesDrawnFor(files, {{"bg.bmp", -3}}, width, height, 800, 600);
    ASSERT_EQ(ahead.size(), 1u);
    EXPECT_EQ(read_whole, std::set<std::string>{ahead[0].path});
  }
}

// ---- scaled ahead as the display scales at its first draw ----

struct Clock0 : Clock {
  std::uint32_t NowMs() override { return 0; }
};
struct KeepingPresenter : Presenter {
  Image last;
  void Present(const Image& picture, const std::vector<PixelRect>&) override { last = picture; }
};

// A small show: a logical display of 80 x 60 with scenery that has twins and pieces (the pieces
// with a 2x twin only) and a flag without twins that reaches past the right edge on some outputs.
struct SmallShow {
  static constexpr int kLogicalWidth = 80, kLogicalHeight = 60;
  SharedFiles files;
  std::vector<PictureAt> pictures{{"s/bg.bmp", kKeyBlack, 0, 20}, {"s/flag.bmp", kKeyTopLeft, 75, 48}};
  SmallShow() {
    const struct {
      const char* name;
      int width, height;
    } files_here[] = {{"bg", 80, 40}, {"bg-left", 12, 40}, {"bg-right", 12, 40}, {"bg-below", 80, 9}, {"flag", 9, 7}};
    std::uint32_t seed = 10;
    for (const auto& f : files_here) {
      const std::string name = std::string(f.name) + ".bmp";
      files.Add("s/" + name, Sample(f.width, f.height, ++seed));
      if (name != "flag.bmp") files.Add("s/2x/" + name, Sample(2 * f.width, 2 * f.height, ++seed));
      if (name == "bg.bmp") files.Add("s/3x/" + name, Sample(3 * f.width, 3 * f.height, ++seed));
    }
  }
  // The first frame on an output of width x height, drawn from what was decoded and scaled ahead
  // or not.
  Image FirstFrame(int width, int height, bool ahead, std::size_t* adopted_scaled = nullptr,
                   std::size_t* left_over = nullptr, std::uint64_t* scales = nullptr,
                   std::size_t* parts_only = nullptr, std::size_t* reads_drawing = nullptr) {
    Clock0 clock;
    KeepingPresenter presenter;
    SoftwareDisplay display(clock, files, presenter, nullptr);
    display.SetOutputSize(width, height);
    EXPECT_TRUE(display.OpenDisplay(kLogicalWidth, kLogicalHeight, 32, ""));
    std::vector<SpriteId> sprites;
    for (const PictureAt& p : pictures) {
      const SpriteId id = display.CreateSprite();
      display.LoadFrame(id, 1, p.path, p.key);
      display.SetX(id, std::int32_t(p.x));
      display.SetY(id, std::int32_t(p.y));
      sprites.push_back(id);
    }
    std::set<std::string> decoded_ahead;
    if (ahead) {
      DecodeAhead decoding(files, FilesDrawnFor(files, pictures, width, height, kLogicalWidth, kLogicalHeight), 0, 0);
      DecodeAhead::Taken taken = decoding.Take();
      std::size_t parts = 0, only = 0;
      for (const DecodeAhead::Decoded& d : taken.pictures) {
        decoded_ahead.insert(d.file.path);
        parts += d.scaled ? 1 : 0;
        only += d.size_only ? 1 : 0;
        if (d.size_only) {
          EXPECT_TRUE(d.pixels.empty() && d.scaled) << d.file.path;
        }
      }
      if (adopted_scaled != nullptr) *adopted_scaled = parts;
      if (parts_only != nullptr) *parts_only = only;
      AdoptInto(display.bitmap_cache(), std::move(taken.pictures));
      EXPECT_EQ(display.bitmap_cache().adopted_scaled_count(), parts);
    }
    // reads of files decoded ahead; the pictures drawn have their headers read all the same
    auto reads = [&] {
      std::size_t n = 0;
      for (const auto& [path, who] : files.readers()) n += decoded_ahead.count(path) ? who.size() : 0;
      return n;
    };
    const std::size_t reads_before = reads();
    for (const SpriteId id : sprites) display.Draw(id);
    display.Flip();
    if (reads_drawing != nullptr) *reads_drawing = reads() - reads_before;
    if (left_over != nullptr) *left_over = display.bitmap_cache().adopted_scaled_count();
    if (scales != nullptr) *scales = display.stats().scales;
    return presenter.last;
  }
};

// The first frame drawn from parts scaled ahead is the one drawn without them, pixel for pixel,
// and every part scaled ahead is drawn: none is made twice. A part made from only the pixels it
// reads is one too, and the first frame then reads none of those files again.
TEST(ScaledAhead, TheFirstFrameIsTheOneScaledAtTheFirstDraw) {
  const struct {
    int width, height;
    std::size_t parts;  // scaled ahead
    std::size_t parts_only;  // of them, made without decoding the whole picture
  } cases[] = {
      {80, 60, 0, 0},    // the logical size: nothing scaled
      {100, 75, 2, 2},   // 1.25 from the files themselves
      {128, 102, 3, 3},  // 1.6 from the 2x twins, with the piece below
      {192, 108, 4, 4},  // 1.8, pieces at the sides, of which a few columns show
      {81, 60, 0, 0},    // half a column each side: the side pieces shown, nothing scaled
      {288, 162, 4, 4},  // 2.7 from the 3x twin, the pieces from their 2x
      {60, 45, 2, 2},    // shrunk
      {16, 12, 2, 0},    // shrunk from halved copies of the whole pictures
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SmallShow plain, ahead;
    std::uint64_t plain_scales = 0, ahead_scales = 0;
    const Image want = plain.FirstFrame(c.width, c.height, false, nullptr, nullptr, &plain_scales);
    std::size_t adopted = 0, left_over = 0, parts_only = 0, reads_drawing = 0;
    const Image got =
        ahead.FirstFrame(c.width, c.height, true, &adopted, &left_over, &ahead_scales, &parts_only, &reads_drawing);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels);
    EXPECT_EQ(adopted, c.parts);
    EXPECT_EQ(left_over, 0u) << "a part scaled ahead that the first frame did not use";
    EXPECT_EQ(ahead_scales, plain_scales) << "a part scaled ahead counts as made once";
    EXPECT_EQ(parts_only, c.parts_only);
    EXPECT_EQ(reads_drawing, 0u) << "the first frame read a file again that was decoded ahead";
  }
}

// Nothing is scaled ahead where the display would not scale that file there: drawn at its own
// size, off the output, drawn from another twin, or its picture's size unknown.
TEST(ScaledAhead, NothingWhereTheDisplayWouldNotScaleThatFile) {
  SmallShow show;
  show.files.Add("s/broken.bmp", std::vector<std::uint8_t>{'B', 'M', 1, 2, 3});
  const struct {
    const char* what;
    std::string file;  // decoded
    DrawnAt drawn;
    bool scaled;
  } cases[] = {
      {"scaled from its twin", "s/2x/bg.bmp", {"s/bg.bmp", -1, 0, 20, 192, 108, 80, 60}, true},
      {"its twin drawn at its own size", "s/2x/bg.bmp", {"s/bg.bmp", -1, 0, 20, 160, 120, 80, 60}, false},
      {"the file where a twin is drawn", "s/bg.bmp", {"s/bg.bmp", -1, 0, 20, 192, 108, 80, 60}, false},
      {"the 2x twin where the 3x is drawn", "s/2x/bg.bmp", {"s/bg.bmp", -1, 0, 20, 288, 162, 80, 60}, false},
      {"at the logical size", "s/bg.bmp", {"s/bg.bmp", -1, 0, 20, 80, 60, 80, 60}, false},
      {"off the output", "s/2x/bg.bmp", {"s/bg.bmp", -1, 500, 20, 192, 108, 80, 60}, false},
      {"a piece", "s/2x/bg-left.bmp", {"s/bg.bmp", 0, 0, 20, 192, 108, 80, 60}, true},
      {"a piece off the output", "s/2x/bg-left.bmp", {"s/bg.bmp", 0, 200, 20, 192, 108, 80, 60}, false},
      {"no such piece", "s/2x/bg-left.bmp", {"s/bg.bmp", 3, 0, 20, 192, 108, 80, 60}, false},
      {"the picture missing", "s/2x/bg.bmp", {"s/gone.bmp", -1, 0, 20, 192, 108, 80, 60}, false},
      {"the picture no picture", "s/2x/bg.bmp", {"s/broken.bmp", -1, 0, 20, 192, 108, 80, 60}, false},
      {"no output", "s/2x/bg.bmp", {"s/bg.bmp", -1, 0, 20, 0, 0, 80, 60}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture pixels;
    ASSERT_TRUE(DecodeFile(show.files, c.file, kKeyBlack, pixels));
    const Picture before = pixels;
    const auto scaled = ScaleAsDrawn(show.files, c.file, c.drawn, pixels);
    EXPECT_EQ(scaled.has_value(), c.scaled);
    EXPECT_TRUE(pixels.pixels == before.pixels) << "the decoded pixels are given back as they were";
  }
}

// Adopted scaled parts are drawn only for the file, key and size they were made for, and only
// where they cover what is drawn; forgotten, they are not drawn at all.
TEST(AdoptedScaledParts, AreDrawnOnlyWhereTheyFit) {
  const struct {
    const char* what;
    std::string file;
    std::int32_t key;
    std::int64_t width, height, x, y;
    int part_width, part_height;
    bool forget;
    bool drawn;
  } cases[] = {
      {"the whole size", "p.bmp", -3, 12, 12, 0, 0, 12, 12, false, true},
      {"forgotten", "p.bmp", -3, 12, 12, 0, 0, 12, 12, true, false},
      {"another size", "p.bmp", -3, 13, 12, 0, 0, 13, 12, false, false},
      {"another key", "p.bmp", kKeyBlack, 12, 12, 0, 0, 12, 12, false, false},
      {"another file", "q.bmp", -3, 12, 12, 0, 0, 12, 12, false, false},
      {"too small a part", "p.bmp", -3, 12, 12, 0, 0, 12, 11, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFiles files;
    files.Add("p.bmp", Image(4, 4, 0x102030));
    Clock0 clock;
    KeepingPresenter presenter;
    SoftwareDisplay display(clock, files, presenter, nullptr);
    display.SetOutputSize(12, 12);  // three times the logical size, no twin: p.bmp scaled
    ASSERT_TRUE(display.OpenDisplay(4, 4, 32, ""));
    Image marked(c.part_width, c.part_height, 0x708090);
    display.bitmap_cache().AdoptScaled(c.file, c.key,
                                       {c.width, c.height, c.x, c.y, 0, PictureUnderKey(std::move(marked), -3)});
    if (c.forget) display.bitmap_cache().ForgetDecoded();
    const SpriteId id = display.CreateSprite();
    display.LoadFrame(id, 1, "p.bmp", -3);
    display.Draw(id);
    display.Flip();
    EXPECT_EQ(presenter.last.at(5, 5), c.drawn ? 0x708090u : 0x102030u);
    EXPECT_EQ(display.bitmap_cache().adopted_scaled_count(), c.drawn || c.forget ? 0u : 1u);
  }
}

// ---- a bitmap cache given pixels decoded elsewhere ----

TEST(AdoptedPixels, AreDrawnInsteadOfReadingTheFileAndCanBeForgotten) {
  for (const bool forget : {false, true}) {
    SCOPED_TRACE(forget ? "forgotten" : "kept");
    SharedFiles files;
    files.Add("p.bmp", Image(4, 4, 0x102030));
    files.Add("2x/p.bmp", Image(8, 8, 0x405060));
    struct Clock0 : Clock {
      std::uint32_t NowMs() override { return 0; }
    } clock;
    struct Keeping : Presenter {
      Image last;
      void Present(const Image& picture, const std::vector<PixelRect>&) override { last = picture; }
    } presenter;
    SoftwareDisplay display(clock, files, presenter, nullptr);
    display.SetOutputSize(16, 16);  // twice the logical size: the 2x twin is drawn
    ASSERT_TRUE(display.OpenDisplay(8, 8, 32, ""));
    // pixels that differ from the file's, to tell which were drawn
    Picture adopted;
    ASSERT_TRUE(DecodeFile(files, "2x/p.bmp", -3, adopted));
    for (std::uint32_t& p : adopted.pixels) p = (p & 0xFF000000u) | 0x708090u;
    display.bitmap_cache().AdoptDecoded("2x/p.bmp", -3, std::move(adopted));
    const auto reads_before = files.readers().count("2x/p.bmp") ? files.readers().at("2x/p.bmp").size() : 0;
    if (forget) display.bitmap_cache().ForgetDecoded();
    EXPECT_EQ(display.bitmap_cache().adopted_count(), forget ? 0u : 1u);
    const SpriteId id = display.CreateSprite();
    display.LoadFrame(id, 1, "p.bmp", -3);
    display.Draw(id);
    display.Flip();
    const auto readers = files.readers();
    const std::size_t twin_reads = readers.count("2x/p.bmp") ? readers.at("2x/p.bmp").size() : 0;
    EXPECT_EQ(twin_reads - reads_before, forget ? 1u : 0u);
    EXPECT_EQ(presenter.last.at(3, 3), forget ? 0x405060u : 0x708090u);
    EXPECT_EQ(display.stats().decodes, 1u) << "adopted pixels count as decoded once";
    EXPECT_EQ(display.bitmap_cache().adopted_count(), 0u);
  }
}

// An adopted picture that turns out to be no picture leaves the bitmap empty, as decoding would.
TEST(AdoptedPixels, AnEmptyPictureLeavesAnEmptyBitmap) {
  SharedFiles files;
  files.Add("p.bmp", Image(4, 4, 0x102030));
  BitmapCache cache(files);
  cache.AdoptDecoded("p.bmp", -3, Picture{});
  EXPECT_EQ(cache.Acquire("p.bmp", -3)->width, 0);
  EXPECT_EQ(cache.Acquire("p.bmp", kKeyBlack)->width, 4) << "another key is another picture";
}

}  // namespace
}  // namespace lumivane
