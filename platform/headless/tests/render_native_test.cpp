// The headless renderer end to end: real show, real engines, generated assets, virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <cstring>

#include "engines/png.h"
#include "platform/headless/runner.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder, keyed by test name and process id, so different tests and
// processes never share output; anything left there by an earlier run with the same id is removed
// first.
fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("lumivane-render-test-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A file that cannot be opened yields no lines, which the tests catch with their emptiness or size
// checks.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The "<channel> <what>" of a trace line, without its time and arguments.
std::string Op(const std::string& line) {
  // Splits on whitespace, so "5000 E KeyDown" gives "E KeyDown"; a missing word leaves its part
  // empty.
  std::istringstream in(line);
  std::string ms, channel, what;
  in >> ms >> channel >> what;
  return channel + " " + what;
}

// Every test starts from the same seed and the build's asset folder, with the trailing slash the
// runner expects once normalised; fps and screens keep their defaults of 60 and one 800 by 600
// screen.
RunOptions Options(double seconds) {
  RunOptions o;
  o.seconds = seconds;
  o.assets_dir = std::string(LUMIVANE_ASSETS_DIR) + "/";
  o.seed = 7;
  return o;
}

TEST(Render, LoadOrderInTheTrace) {
  const fs::path dir = TempDir("load");
  // A tenth of a second covers the start-up at virtual 0 and stays short of the first one-second
  // timer.
  RunOptions o = Options(0.1);
  o.trace_path = (dir / "trace.txt").string();
  RunShow(o);
  const auto lines = ReadLines(dir / "trace.txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "0 H cursor false");
  EXPECT_EQ(lines[1], "0 D OpenDisplay 800 600 16 \"\" = true");
  const auto creates = std::count_if(lines.begin(), lines.end(), [](auto& l) { return Op(l) == "D CreateSprite"; });
  // 211 = background 1 + bursts 18 + sparks 189 + flags 2 + logo 1, the creation order the soak
  // test relies on too.
  EXPECT_EQ(creates, 211);
  // The sound session follows the sprites: release x4, load x4, volume x4.
  std::vector<std::string> sound;
  for (auto& l : lines) {
    // rfind at position 0 is a prefix test, so only sound calls logged at virtual 0 are kept and
    // later Play lines cannot slip in.
    if (l.rfind("0 S ", 0) == 0) sound.push_back(Op(l));
  }
  const std::vector<std::string> expected = {"S Release",   "S Release",   "S Release",   "S Release",
                                             "S Load",      "S Load",      "S Load",      "S Load",
                                             "S SetVolume", "S SetVolume", "S SetVolume", "S SetVolume"};
  EXPECT_EQ(sound, expected);
  // Every line carries a virtual time and a channel.
  for (auto& l : lines) {
    const std::string op = Op(l);
    // Op puts the channel first, so its first character is the channel letter; an unknown channel
    // or a malformed line fails here with the line printed.
    ASSERT_TRUE(op[0] == 'D' || op[0] == 'S' || op[0] == 'E' || op[0] == 'T' || op[0] == 'H') << l;
  }
}

TEST(Render, KeyEndsTheShowWithTheExitSequence) {
  const fs::path dir = TempDir("key");
  RunOptions o = Options(30);
  o.trace_path = (dir / "trace.txt").string();
  // A single key press at 5 s in a 30 s run, so stopping at 5000 can only come from the show
  // ending itself.
  o.input = {{5000, InputEvent::Kind::kKey}};
  const RunResult r = RunShow(o);
  EXPECT_TRUE(r.show_ended);
  EXPECT_EQ(r.end_ms, 5000u);
  const auto lines = ReadLines(dir / "trace.txt");
  // The exit sequence is read from just after the key line; any extra call logged after the key
  // would break the exact match below.
  auto at = std::find(lines.begin(), lines.end(), "5000 E KeyDown");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> tail;
  for (auto it = at + 1; it != lines.end(); ++it) tail.push_back(Op(*it));
  const std::vector<std::string> expected = {"S StopAll", "S Release", "S Release", "S Release", "S Release",
                                             "H ssr",     "S Release", "S Release", "S Release", "S Release",
                                             "S StopAll", "H cursor",  "H end"};
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(lines.back(), "5000 H end");
}

TEST(Render, MovementsWithinTenSecondsEndTheShow) {
  RunOptions o = Options(60);
  // Four movements a second apart end the show; dropping the last leaves three, which must not.
  o.input = {{1000, InputEvent::Kind::kMove}, {2000, InputEvent::Kind::kMove},
             {3000, InputEvent::Kind::kMove}, {4000, InputEvent::Kind::kMove}};
  EXPECT_TRUE(RunShow(o).show_ended);
  o.input.pop_back();
  EXPECT_FALSE(RunShow(o).show_ended);
}

// The staggered start, read back from the trace: each airburst's burst sound comes on the second
// it is enabled, and rocket 1's launch sound on second 6.
TEST(Render, ChoreographyOfTheFirstSeventySeconds) {
  const fs::path dir = TempDir("choreo");
  RunOptions o = Options(70);
  o.trace_path = (dir / "trace.txt").string();
  RunShow(o);
  std::map<std::string, std::string> buffer_file;  // buffer number -> wave file name
  std::multimap<std::string, std::uint64_t> plays;  // wave file name -> ms
  for (const auto& line : ReadLines(dir / "trace.txt")) {
    std::istringstream in(line);
    std::uint64_t ms;
    std::string channel, what;
    in >> ms >> channel >> what;
    if (channel != "S") continue;
    // Load lines read "<path>" = <id>: the quoted path ties the buffer number that later Play
    // lines name back to a wave file.
    if (what == "Load") {
      std::string path, eq, id;
      in >> path >> eq >> id;
      // substr drops the surrounding quotes and filename the folder, so buffers compare by wave
      // name whatever the asset folder.
      buffer_file[id] = fs::path(path.substr(1, path.size() - 2)).filename().string();
    } else if (what == "Play") {
      std::string id;
      in >> id;
      // A buffer never loaded maps to an empty name, which matches none of the files checked
      // below.
      plays.emplace(buffer_file[id], ms);
    }
  }
  auto played_at = [&](const std::string& file, std::uint64_t ms) {
    auto [lo, hi] = plays.equal_range(file);
    return std::any_of(lo, hi, [&](auto& p) { return p.second == ms; });
  };
  // The seconds at which each airburst is enabled; a burst sound must be played on each of these
  // exact milliseconds.
  for (int second : {3, 11, 18, 26, 35, 44, 52, 60, 69}) {
    EXPECT_TRUE(played_at("pop2.wav", second * 1000u)) << "airburst enabled at second " << second;
  }
  EXPECT_TRUE(played_at("shoot01.wav", 6000));
  EXPECT_TRUE(played_at("shoot01.wav", 14000));
  EXPECT_TRUE(played_at("shoot02.wav", 22000));
  // Nothing is heard before the first airburst: rocket 9 cannot launch before second 21.
  const auto first = std::min_element(plays.begin(), plays.end(), [](auto& a, auto& b) { return a.second < b.second; });
  ASSERT_NE(first, plays.end());
  EXPECT_EQ(first->second, 3000u);
  // One burst sound per burst start: never the same buffer twice in one millisecond here.
  std::set<std::pair<std::string, std::uint64_t>> seen;
  for (auto& [file, ms] : plays) {
    // The multimap keeps duplicate file and time pairs, so a second pop2.wav play in the same
    // whole second up to 11 s makes insert return false.
    if (file == "pop2.wav" && ms % 1000 == 0 && ms <= 11000) EXPECT_TRUE(seen.insert({file, ms}).second) << ms;
  }
}

TEST(Render, SnapshotsShowAChangingFireworksPicture) {
  const fs::path dir = TempDir("png");
  RunOptions o = Options(45);
  o.png_dir = dir.string();
  // Three moments far apart; each picture must be a real PNG of more than 1000 bytes and differ
  // from the one before it.
  o.png_at = {4500, 12000, 40000};
  const RunResult r = RunShow(o);
  ASSERT_EQ(r.snapshot_files.size(), 3u);
  std::vector<std::vector<std::uint8_t>> pngs;
  for (const auto& f : r.snapshot_files) {
    std::ifstream in(f, std::ios::binary);
    pngs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GT(pngs.back().size(), 1000u) << f;
    EXPECT_EQ(0, std::memcmp(pngs.back().data(), "\x89PNG\r\n\x1a\n", 8)) << f;
  }
  EXPECT_NE(pngs[0], pngs[1]);
  EXPECT_NE(pngs[1], pngs[2]);
}

TEST(Render, SameSeedSameTrace) {
  const fs::path dir = TempDir("seed");
  // Two runs with seed 7 must write identical traces and a run with seed 8 a different one, so
  // anything in the show not driven by the seed and virtual time breaks the first check.
  RunOptions o = Options(40);
  o.trace_path = (dir / "a.txt").string();
  RunShow(o);
  o.trace_path = (dir / "b.txt").string();
  RunShow(o);
  o.seed = 8;
  o.trace_path = (dir / "c.txt").string();
  RunShow(o);
  EXPECT_EQ(ReadLines(dir / "a.txt"), ReadLines(dir / "b.txt"));
  EXPECT_NE(ReadLines(dir / "a.txt"), ReadLines(dir / "c.txt"));
}

TEST(Render, SettingsFileIsSeededOnFirstRun) {
  const fs::path dir = TempDir("ini");
  RunOptions o = Options(0.5);
  o.settings_path = (dir / "lumivane.ini").string();
  RunShow(o);
  std::ifstream in(dir / "lumivane.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only substrings are checked, so the file's layout and any other keys are free to change.
  EXPECT_NE(text.find("SetReg=2"), std::string::npos) << text;
  EXPECT_NE(text.find("MouseSens=4"), std::string::npos) << text;
}

TEST(Render, MissingAssetFolderStillRunsAndEndsOnInput) {
  RunOptions o = Options(10);
  o.assets_dir = "/nonexistent/lumivane/";
  // With no assets the show still runs: a click at 9 s comes after about 540 frames at the default
  // 60 fps, so more than 500 frames shows the run reached the input instead of stopping early.
  o.input = {{9000, InputEvent::Kind::kClick}};
  const RunResult r = RunShow(o);
  EXPECT_TRUE(r.show_ended);
  EXPECT_GT(r.frames, 500u);
}

TEST(Render, CommandLine) {
  // Runs the built tool through the shell; exit codes are 0 for a run, 2 for a bad command line
  // and 1 when an output file cannot be written.
  const std::string tool = std::string(LUMIVANE_BINARY_DIR) + "/lumivane-render";
  struct Case {
    std::string args;
    int exit_code;
  } cases[] = {
      {"--seconds 0.2", 0},
      {"--seconds 1 --input 500:key", 0},
      {"--fps 0", 2},
      {"--seconds abc", 2},
      {"--bogus", 2},
      {"--time-of-day 25:00:00", 2},
      {"--input 5:jump", 2},
      {"--at 100", 2},
      {"--seconds", 2},
      {"--seconds 0.1 --wav /proc/no/such/dir/mix.wav", 1},
      {"--seconds 0.2 --size 1920x1080", 0},
      {"--size 0x600", 2},
      {"--size 800", 2},
      {"--size 800x600x2", 2},
      {"--size 9000x600", 2},
      {"--size -800x600", 2},
      {"--size x", 2},
  };
  for (const auto& c : cases) {
    const std::string cmd = tool + " " + c.args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // Fails the case if the tool died on a signal instead of returning a code.
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.args;
  }
}

TEST(Render, OutputFilesInFoldersNotYetMade) {
  // Two folders that do not exist yet; the runner must create them for both outputs.
  const fs::path dir = TempDir("out") / "new" / "folder";
  RunOptions o = Options(2);
  o.trace_path = (dir / "trace.txt").string();
  o.wav_path = (dir / "mix.wav").string();
  const RunResult r = RunShow(o);
  EXPECT_TRUE(r.trace_ok);
  EXPECT_TRUE(r.wav_ok);
  // 2 s of 44.1 kHz 16-bit stereo after a 44-byte header.
  EXPECT_EQ(fs::file_size(dir / "mix.wav"), 44u + 2u * 44100u * 4u);
  EXPECT_GT(fs::file_size(dir / "trace.txt"), 1000u);
}

TEST(Render, TimeOfDayAndInputParsing) {
  EXPECT_EQ(ParseTimeOfDay("23:59:59"), 86399.0);
  EXPECT_EQ(ParseTimeOfDay("00:00"), 0.0);
  // Minutes run 0 to 59, so 60 is rejected.
  EXPECT_FALSE(ParseTimeOfDay("12:60:00"));
  EXPECT_FALSE(ParseTimeOfDay("noon"));
  // Given out of time order, the list comes back sorted by milliseconds: 100:key first and
  // 700:move last.
  auto list = ParseInputList("700:move,100:key,300:click");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].ms, 100u);
  EXPECT_EQ((*list)[2].kind, InputEvent::Kind::kMove);
  EXPECT_FALSE(ParseInputList("x:key"));
  EXPECT_FALSE(ParseInputList(":key"));
}

// The show sees the same logical display at every output size: it calls and reads back the
// same, and only the pictures grow.
TEST(Render, TheTraceIsTheSameAtEveryOutputSize) {
  const fs::path dir = TempDir("sizes");
  std::vector<std::string> first;
  // Three output sizes, each run for the full 120 s with one snapshot at 60 s.
  for (auto [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    RunOptions o = Options(120);
    o.screens = {{w, h}};
    o.trace_path = (dir / ("trace-" + std::to_string(w) + ".txt")).string();
    o.png_dir = (dir / std::to_string(w)).string();
    o.png_at = {60000};
    const RunResult r = RunShow(o);
    ASSERT_EQ(r.snapshot_files.size(), 1u);
    std::ifstream png(r.snapshot_files[0], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 24u);
    // the IHDR's width and height, big-endian after the signature and chunk header
    auto be32 = [&](std::size_t at) { return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]; };
    EXPECT_EQ(be32(16), w);
    EXPECT_EQ(be32(20), h);
    const std::vector<std::string> lines = ReadLines(o.trace_path);
    ASSERT_GT(lines.size(), 1000u);
    if (first.empty()) {
      first = lines;
      continue;
    }
    ASSERT_EQ(lines.size(), first.size()) << w << "x" << h;
    // Compared line by line so a mismatch reports the first differing line rather than the whole
    // file.
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], first[i]) << w << "x" << h << " line " << i;
  }
}

TEST(Render, SizeLists) {
  using Sizes = std::vector<std::pair<int, int>>;
  const struct {
    const char* text;
    std::optional<Sizes> sizes;
  } cases[] = {
      {"800x600", Sizes{{800, 600}}},
      {"1920x1080,1280x1024", Sizes{{1920, 1080}, {1280, 1024}}},
      {"8192x1,1x8192,640x480", Sizes{{8192, 1}, {1, 8192}, {640, 480}}},
      {"", std::nullopt},
      {"1920x1080,", std::nullopt},
      {",1920x1080", std::nullopt},
      {"1920x1080,,800x600", std::nullopt},
      {"1920x1080;1280x1024", std::nullopt},
      {"1920x1080,8193x600", std::nullopt},
      {"1920x1080,0x600", std::nullopt},
  };
  // A list is all or nothing: an empty text, an empty entry from a stray comma, another separator,
  // or any size outside 1..8192 rejects the whole list.
  for (const auto& c : cases) EXPECT_EQ(ParseSizes(c.text), c.sizes) << '"' << c.text << '"';
}

std::string FileBytes(const std::string& path) {
  // Binary mode keeps the bytes exactly as written, for byte-for-byte picture comparison.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One show on two screens: a picture per screen at that screen's size, each the very picture a
// run on that screen alone makes, and the show itself (its trace) unchanged by the second screen.
TEST(Render, OneShowOnSeveralScreens) {
  const fs::path dir = TempDir("screens");
  const std::vector<std::pair<int, int>> sizes{{1920, 1080}, {1280, 1024}};
  RunOptions both = Options(20);
  both.screens = sizes;
  both.trace_path = (dir / "both.txt").string();
  both.png_dir = (dir / "both").string();
  both.png_at = {5000, 15000};
  const RunResult r = RunShow(both);
  // Two moments times two screens gives four files, ordered by time and then screen, so picture t
  // of screen i sits at t * 2 + i.
  ASSERT_EQ(r.snapshot_files.size(), 4u);
  // Names carry the virtual ms padded to eight digits and the screen number counted from 1.
  EXPECT_EQ(fs::path(r.snapshot_files[0]).filename(), "frame-00005000-screen1.png");
  EXPECT_EQ(fs::path(r.snapshot_files[3]).filename(), "frame-00015000-screen2.png");

  for (std::size_t i = 0; i < sizes.size(); ++i) {
    RunOptions alone = Options(20);
    alone.screens = {sizes[i]};
    alone.trace_path = (dir / ("alone" + std::to_string(i) + ".txt")).string();
    alone.png_dir = (dir / ("alone" + std::to_string(i))).string();
    alone.png_at = both.png_at;
    const RunResult a = RunShow(alone);
    ASSERT_EQ(a.snapshot_files.size(), 2u);
    // The show's calls must not depend on how many screens it is drawn on.
    EXPECT_EQ(ReadLines(alone.trace_path), ReadLines(both.trace_path)) << "screen " << i + 1;
    for (std::size_t t = 0; t < 2; ++t) {
      const std::string picture = FileBytes(r.snapshot_files[t * 2 + i]);
      ASSERT_GT(picture.size(), 24u);
      auto be32 = [&](std::size_t at) {
        // std::string bytes may be signed chars; the casts stop a byte of 0x80 or more from
        // sign-extending into the higher bits.
        return std::uint8_t(picture[at]) << 24 | std::uint8_t(picture[at + 1]) << 16 |
               std::uint8_t(picture[at + 2]) << 8 | std::uint8_t(picture[at + 3]);
      };
      EXPECT_EQ(be32(16), sizes[i].first);
      EXPECT_EQ(be32(20), sizes[i].second);
      // Each screen's picture must be byte-identical to a run on that screen alone.
      EXPECT_TRUE(picture == FileBytes(a.snapshot_files[t])) << "screen " << i + 1 << " at " << both.png_at[t];
    }
  }
}

}  // namespace
}  // namespace lumivane
