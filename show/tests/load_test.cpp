// The load sequence and the sprite catalogue it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

#include "support/show_rig.h"

namespace lumivane::testing {
namespace {

// The calls naming each sprite, as "<op> <args after the id>", creation left out.
std::map<SpriteId, std::vector<std::string>> CallsBySprite(const CallLog& log) {
  // Splits "D <op> <id> <rest>" and files op plus rest under the id. For example, "D SetX 5 322"
  // adds "SetX 322" to sprite 5, since rest keeps its leading space.
  std::map<SpriteId, std::vector<std::string>> out;
  for (const auto& line : log) {
    if (line.rfind("D ", 0) != 0) continue;
    std::istringstream in(line.substr(2));
    std::string op;
    SpriteId id = 0;
    // Lines whose second word is not a number fail the extraction and are skipped, as are
    // CreateSprite lines.
    if (!(in >> op >> id) || op == "CreateSprite") continue;
    std::string rest;
    std::getline(in, rest);
    out[id].push_back(op + rest);
  }
  return out;
}

// Rebuilds the whole map on each call and returns a copy. An id with no calls gives an empty
// vector.
std::vector<std::string> CallsOn(const CallLog& log, SpriteId id) { return CallsBySprite(log)[id]; }

// Each line reduced to what the load order cares about, runs of the same kind collapsed.
std::vector<std::string> Milestones(const CallLog& log) {
  // Store reads keep their section ("R System"), and all writes become "W". Display calls other
  // than SetVisible 0 and OpenDisplay become "D sprites". Consecutive equal kinds are merged, so
  // hundreds of sprite calls show as one step.
  std::vector<std::string> out;
  for (const auto& line : log) {
    std::string kind;
    if (line.rfind("R ", 0) == 0) {
      // Keeps the letter and the first word, up to the second space.
      kind = line.substr(0, line.find(' ', 2));
    } else if (line.rfind("W ", 0) == 0) {
      kind = "W";
    } else if (line == "D SetVisible 0" || line.rfind("D OpenDisplay ", 0) == 0 || line.rfind("H ", 0) == 0 ||
               line == "S SetVisible 0") {
      kind = line;
    } else if (line.rfind("D ", 0) == 0) {
      kind = "D sprites";
    } else {
      kind = line.substr(0, line.find(' ', 2));  // "S Release", "S Load", "S SetVolume"
    }
    if (out.empty() || out.back() != kind) out.push_back(kind);
  }
  return out;
}

// A seeded load reads System, hides the display and sound, reads Startup, hides the cursor, opens
// the 800 x 600 display, builds sprites, then releases, loads and sets the volume of the sounds.
TEST(Load, RunsItsStepsInOrder) {
  ShowRig rig;
  rig.show.Load();
  const std::vector<std::string> expected = {
      "H hook",    "R System",  "D SetVisible 0", "S SetVisible 0", "H window 0", "R Startup", "H cursor 0",
      "D OpenDisplay 800 600 16 ''", "D sprites", "S Release", "S Load", "S SetVolume"};
  EXPECT_EQ(Milestones(rig.log), expected);
  EXPECT_FALSE(rig.show.ended());
}

// An unseeded store triggers the writes straight after the System read, whatever SetReg holds. The
// last write is SetReg 2, and the later reads return the seeded values.
TEST(Load, FirstRunSeedsBeforeAnySettingIsRead) {
  for (const std::string set_reg : {"", "3", "two"}) {
    SCOPED_TRACE("SetReg '" + set_reg + "'");
    ShowRig rig({}, /*seeded=*/false);
    if (!set_reg.empty()) rig.store.Put("System", "SetReg", set_reg);
    rig.show.Load();
    const std::vector<std::string> expected = {
        "H hook",    "R System",  "W", "D SetVisible 0", "S SetVisible 0", "H window 0", "R Startup",
        "H cursor 0", "D OpenDisplay 800 600 16 ''", "D sprites", "S Release", "S Load", "S SetVolume"};
    EXPECT_EQ(Milestones(rig.log), expected);
    EXPECT_EQ(Filter(rig.log, "W ").back(), "W System SetReg 2");
    // The seeded values are what the show then reads.
    EXPECT_EQ(rig.show.settings().MouseSens, 4);
    EXPECT_EQ(rig.show.settings().LogoName, "Default");
  }
}

// A second Load on a loaded show reaches no engine.
TEST(Load, SecondLoadCallDoesNothing) {
  ShowRig rig;
  rig.LoadQuiet();
  rig.show.Load();
  EXPECT_TRUE(rig.log.empty());
}

// 211 = 1 background + 18 bursts + 9 × 21 sparks + 2 flags + 1 logo, in that creation order.
TEST(Catalogue, Makes211SpritesBackgroundFirst) {
  ShowRig rig;
  rig.show.Load();
  EXPECT_EQ(Filter(rig.log, "D CreateSprite ").size(), 211u);
  ASSERT_EQ(rig.display.created.size(), 211u);
  const SpriteId bg = rig.show.state().background_sprite;
  EXPECT_EQ(bg, rig.display.created[0]);
  EXPECT_EQ(CallsOn(rig.log, bg),
            (std::vector<std::string>{"LoadFrame 1 /assets/bg.bmp -2", "SetX 0", "SetY 200"}));
}

// Burst sprite k is created k-th after the background, from files LV01 to LV18. Frame 1 uses the
// bare stem, and frames 2 to 6 add b to f; LV01 with 6 frames gives LV01, LV01b … LV01f.
TEST(Catalogue, BurstSpritesByFileNumber) {
  struct Row {
    bool rocket;
    int number;
    int frames;
    int x, y;
  };
  // File numbers 01 to 18, in creation order.
  const Row rows[] = {{true, 9, 6, 165, 90},    {false, 1, 5, 500, 90},  {true, 1, 5, 10, 130},
                      {false, 2, 5, 275, 200},  {true, 2, 5, 550, 100},  {false, 3, 4, 60, 140},
                      {true, 3, 4, 300, 165},   {false, 4, 4, 580, 145}, {true, 4, 4, 380, 120},
                      {false, 5, 4, 610, 180},  {true, 5, 4, 100, 110},  {false, 6, 4, 450, 100},
                      {true, 6, 4, 30, 100},    {false, 7, 4, 720, 140}, {true, 7, 4, 210, 110},
                      {false, 8, 4, 520, 170},  {true, 8, 4, 75, 95},    {false, 9, 4, 350, 110}};
  ShowRig rig;
  rig.show.Load();
  const ShowState& s = rig.show.state();
  int file = 0;
  for (const Row& row : rows) {
    ++file;
    SCOPED_TRACE("file " + std::to_string(file));
    const SpriteId id = row.rocket ? s.rockets[row.number].burst.sprite : s.airbursts[row.number].burst.sprite;
    EXPECT_EQ(id, rig.display.created[std::size_t(file)]);
    // Eight bytes hold "LV", two digits and the terminator.
    char stem[8];
    std::snprintf(stem, sizeof stem, "LV%02d", file);
    std::vector<std::string> expected;
    // Index 0 is never read, because frame 1 uses the bare stem.
    const char* letters = " bcdef";
    for (int f = 1; f <= row.frames; ++f) {
      const std::string name = f == 1 ? std::string(stem) : std::string(stem) + letters[f - 1];
      expected.push_back("LoadFrame " + std::to_string(f) + " /assets/" + name + ".BMP -1");
    }
    expected.insert(expected.end(), {"SetFrameDelay 100", "SetFrame 1", "SetX " + std::to_string(row.x),
                                     "SetY " + std::to_string(row.y), "SetHeight 1", "SetWidth 1"});
    EXPECT_EQ(CallsOn(rig.log, id), expected);
  }
}

TEST(Catalogue, SparksStartOneToThreePixelsRightOfTheColumn) {
  const char* files[] = {"", "03", "01", "03", "01", "02", "03", "01", "02", "02"};
  const struct {
    double r;
    int offset;
  } cases[] = {{0.0, 1}, {0.34, 2}, {0.67, 3}, {kAlmostOne, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("r " + std::to_string(c.r));
    ShowRig rig;
    rig.random.fallback = c.r;
    rig.show.Load();
    const ShowState& s = rig.show.state();
    // Built rocket 9 first, straight after the bursts.
    EXPECT_EQ(s.rockets[9].sparks[0], rig.display.created[19]);
    // Sparks fill indices 19 to 207, since 19 + 9 × 21 - 1 = 207.
    EXPECT_EQ(s.rockets[8].sparks[20], rig.display.created[207]);
    auto calls = CallsBySprite(rig.log);
    for (int rocket = 1; rocket <= 9; ++rocket) {
      for (const SpriteId spark : s.rockets[rocket].sparks) {
        const std::string x = std::to_string(s.rockets[rocket].burst.x + c.offset);
        EXPECT_EQ(calls[spark],
                  (std::vector<std::string>{
                      std::string("LoadFrame 1 /assets/") + files[rocket] + "trailer.bmp -2", "SetX " + x,
                      "SetY 400"}));
      }
    }
  }
}

// Both flags load the same ten frames with delay 125. The left one starts on frame 1 at x 2, the
// right one on frame 3 at x 720.
TEST(Catalogue, FlagsWaveTwoFramesApart) {
  ShowRig rig;
  rig.show.Load();
  const ShowState& s = rig.show.state();
  for (const auto& [id, first, x] :
       {std::tuple{s.left_flag_sprite, 1, 2}, std::tuple{s.right_flag_sprite, 3, 720}}) {
    std::vector<std::string> expected;
    for (int f = 1; f <= 10; ++f) {
      char name[40];
      std::snprintf(name, sizeof name, "LoadFrame %d /assets/wavyflag%02d.BMP -1", f, f);
      expected.push_back(name);
    }
    expected.insert(expected.end(), {"SetFrameDelay 125", "SetFrame " + std::to_string(first),
                                     "SetX " + std::to_string(x), "SetY 525"});
    EXPECT_EQ(CallsOn(rig.log, id), expected);
  }
  EXPECT_EQ(s.left_flag_sprite, rig.display.created[208]);
  EXPECT_EQ(s.right_flag_sprite, rig.display.created[209]);
}

// Only the exact name "Default" gives the eight-frame banner. Any other name, lowercase or empty
// included, is loaded as a single-frame picture path, and an empty name is logged as ''.
TEST(Catalogue, LogoIsTheBannerOnlyForExactlyDefault) {
  std::vector<std::string> banner;
  for (int f = 1; f <= 8; ++f) {
    char line[40];
    std::snprintf(line, sizeof line, "LoadFrame %d /assets/Sarvel%02d.BMP -1", f, f);
    banner.push_back(line);
  }
  banner.insert(banner.end(), {"SetFrameDelay 250", "SetFrame 1", "SetX 310", "SetY 500"});
  const struct {
    std::string name;
    std::vector<std::string> calls;
  } cases[] = {
      {"Default", banner},
      {"default", {"LoadFrame 1 default -1", "SetX 310", "SetY 500"}},
      {"", {"LoadFrame 1 '' -1", "SetX 310", "SetY 500"}},
      {"/home/u/my logo.bmp", {"LoadFrame 1 /home/u/my logo.bmp -1", "SetX 310", "SetY 500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("LogoName '" + c.name + "'");
    ShowRig rig({{"LogoName", c.name}});
    rig.show.Load();
    // The logo is always the last sprite created.
    EXPECT_EQ(rig.show.state().logo_sprite, rig.display.created.back());
    EXPECT_EQ(CallsOn(rig.log, rig.show.state().logo_sprite), c.calls);
  }
}

// What a host decodes and scales while it starts is what the first frame draws, where it draws it
// (right after the load, before any frame delay has passed), however the overlays are set, on the
// first run too.
TEST(Catalogue, FirstFrameSceneryIsWhatTheFirstFrameDraws) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  const struct {
    Settings settings;
    bool seeded;
    // Expected picture count; 0 skips the count check.
    std::size_t pictures;
  } cases[] = {
      {{}, true, 1},
      {{{"FlagsWavy", "1"}}, true, 3},
      {{{"FlagsLogo", "1"}}, true, 2},
      {{{"FlagsLogo", "1"}, {"LogoName", "/home/u/my logo.bmp"}}, true, 2},
      {{{"FlagsWavy", "1"}, {"FlagsLogo", "1"}}, true, 4},
      {{}, false, 0},  // as seeded, whatever that shows
  };
  for (const auto& c : cases) {
    ShowRig rig({}, c.seeded);
    std::string label = c.seeded ? "seeded" : "first run";
    for (const auto& [key, value] : c.settings) {
      rig.store.Put("Startup", key, value);
      label += " " + key + "=" + value;
    }
    SCOPED_TRACE(label);
    // What a host starts decoding before the load, from the store as the load will find it (on
    // an 800 x 600 output with no twins, the files themselves).
    struct NoFiles : FileSource {
      std::optional<std::vector<std::uint8_t>> ReadAll(const std::string&) override { return std::nullopt; }
    } no_files;
    // Called before Load, on the same store the load will read, seeding included.
    std::vector<FileToDecode> before_load = Show::FirstFrameFiles(no_files, rig.store, kAssets, 800, 600);
    // With no frame delay elapsed, the first frame draws each sprite's starting frame.
    rig.display.delay_elapsed = false;
    rig.show.Load();
    // the key each frame was loaded under
    std::map<std::pair<SpriteId, int>, std::int32_t> keys;
    for (const auto& [id, calls] : CallsBySprite(rig.log)) {
      for (const std::string& call : calls) {
        if (call.rfind("LoadFrame ", 0) != 0) continue;
        // substr(10) starts at the frame number, and the key follows the last space. A path with
        // spaces, as in "LoadFrame 1 /home/u/my logo.bmp -1", still gives frame 1 and key -1.
        keys[{id, std::stoi(call.substr(10))}] = std::stoi(call.substr(call.rfind(' ') + 1));
      }
    }
    rig.Frame();
    std::vector<Show::PictureFile> drawn;
    for (auto& [id, sprite] : rig.display.sprites) {
      for (const std::int32_t frame : sprite.drawn) {
        // Frame numbers are 1-based, so frame f is files[f - 1].
        drawn.push_back({sprite.files.at(std::size_t(frame - 1)), keys.at({id, frame}), sprite.x, sprite.y});
      }
    }
    std::vector<Show::PictureFile> ahead = Show::FirstFrameScenery(rig.show.settings(), kAssets);
    ASSERT_FALSE(ahead.empty());
    EXPECT_EQ(ahead.front().path, std::string(kAssets) + "bg.bmp") << "the scenery first";
    // Both lists are sorted, so only their contents are compared, not their order.
    const auto order = [](const Show::PictureFile& a, const Show::PictureFile& b) {
      return std::tie(a.path, a.key, a.x, a.y) < std::tie(b.path, b.key, b.x, b.y);
    };
    std::sort(drawn.begin(), drawn.end(), order);
    std::sort(ahead.begin(), ahead.end(), order);
    EXPECT_EQ(ahead, drawn);
    if (c.pictures > 0) {
      EXPECT_EQ(ahead.size(), c.pictures);
    }
    std::vector<Show::PictureFile> before;
    for (const FileToDecode& f : before_load) {
      // At 800 x 600 each file must report a drawn picture equal to its own path, placed where the
      // first frame draws it.
      ASSERT_TRUE(f.drawn.has_value()) << f.path;
      EXPECT_EQ(f.drawn->picture, f.path) << "neither a twin nor a piece at 800 x 600";
      before.push_back({f.path, f.key, std::int32_t(f.drawn->x), std::int32_t(f.drawn->y)});
    }
    std::sort(before.begin(), before.end(), order);
    EXPECT_EQ(before, drawn) << "decoded ahead from the store before the load";
  }
}

// A failed display open shows the colour message, creates no sprites, loads the sounds as usual,
// then runs the same exit sequence as an input.
TEST(Catalogue, FailedDisplayOpenEndsTheShowCleanly) {
  ShowRig rig;
  rig.display.open_result = false;
  rig.show.Load();
  EXPECT_EQ(Filter(rig.log, "H msg "),
            std::vector<std::string>{
                "H msg This program requires that you use a monitor that is capable of displaying "
                "64K colors.|Error opening Direct Draw!|0"});
  EXPECT_TRUE(rig.display.created.empty());
  // The sounds are loaded as usual, then the exit path runs as on input.
  const int end_of_load = IndexOf(rig.log, "S SetVolume 104 0");
  ASSERT_GE(end_of_load, 0);
  const CallLog exit(rig.log.begin() + end_of_load + 1, rig.log.end());
  EXPECT_EQ(exit, (CallLog{"S StopAll", "S Release 101", "S Release 102", "S Release 103", "S Release 104", "H ssr 0", "H close",
                           "S Release 101", "S Release 102", "S Release 103", "S Release 104", "S StopAll", "H cursor 1",
                           "H end"}));
  EXPECT_TRUE(rig.show.ended());

  // Nothing later reaches an engine.
  rig.log.clear();
  rig.show.OnFrame();
  rig.show.SecondTick();
  rig.show.LaunchTick();
  rig.show.OnMouseMove(0, 0, 1, 1);
  rig.show.OnMouseDown(1, 0, 1, 1);
  rig.show.OnKeyDown(32, 0);
  rig.show.Unload();
  rig.show.CloseDown();
  EXPECT_TRUE(rig.log.empty());
}

// The show registers itself as the display's event sink for exactly its lifetime, and clears it on
// destruction.
TEST(Load, RegistersForDisplayEventsWhileAlive) {
  CallLog log;
  FakeHost host(log);
  FakeDisplay display(log);
  FakeSound sound(log);
  MemoryStore store(log);
  Random random;
  {
    Show show(host, display, sound, store, random, kAssets);
    EXPECT_EQ(display.sink, &show);
  }
  EXPECT_EQ(display.sink, nullptr);
}

}  // namespace
}  // namespace lumivane::testing
