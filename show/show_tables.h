// The show's fixed choreography as data: one row per rocket, airburst, burst or launch entry.
// The steps that use them (burst step, launch entry, trailer step) are written once.
#pragma once

#include <array>
#include <cstdint>

namespace lumivane::tables {

enum class Shell : std::uint8_t { kRocket, kAirburst };

struct ShellRef {
  Shell kind;
  int number;  // 1 to 9
};

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;
inline constexpr int kDisplayBits = 16;
inline constexpr int kColumnFoot = 400;
inline constexpr int kSightingsToBurst = 20;
inline constexpr int kTrailerStepMs = 50;
inline constexpr int kBurstFrameDelay = 100;
inline constexpr int kStageAnimates = 4;
inline constexpr int kStageMax = 8;
inline constexpr int kBurstSoundWidth = 20;
inline constexpr std::int16_t kCounterMax = 32767;

enum class LaunchSound : std::uint8_t { kShoot, kShoot2 };

struct RocketRow {
  int x;
  int apex_y;
  int top_line;            // a spark at or above this y is sighted
  const char* spark_file;  // loaded as each spark's frame 1
  LaunchSound sound;
};

// Indexed by rocket number; row 0 unused.
inline constexpr std::array<RocketRow, 10> kRockets{{
    {0, 0, 0, "", LaunchSound::kShoot},
    {10, 130, 130, "03trailer.bmp", LaunchSound::kShoot},
    {550, 100, 130, "01trailer.bmp", LaunchSound::kShoot},
    {300, 165, 130, "03trailer.bmp", LaunchSound::kShoot2},
    {380, 120, 150, "01trailer.bmp", LaunchSound::kShoot2},
    {100, 110, 150, "02trailer.bmp", LaunchSound::kShoot},
    {30, 100, 150, "03trailer.bmp", LaunchSound::kShoot2},
    {210, 110, 150, "01trailer.bmp", LaunchSound::kShoot},
    {75, 95, 150, "02trailer.bmp", LaunchSound::kShoot},
    {165, 90, 130, "02trailer.bmp", LaunchSound::kShoot2},
}};

struct AirburstRow {
  int x;
  int y;
};

inline constexpr std::array<AirburstRow, 10> kAirbursts{{
    {0, 0},
    {500, 90},
    {275, 200},
    {60, 140},
    {580, 145},
    {610, 180},
    {450, 100},
    {720, 140},
    {520, 170},
    {350, 110},
}};

// The nine (rocket, airburst) pairs in the order the show state is initialised and the burst
// sounds are requested: (rocket 9, airburst 1), (rocket 1, airburst 2), … (rocket 8, airburst 9).
inline constexpr std::array<std::array<int, 2>, 9> kPairs{{
    {9, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9},
}};

// Trailers are built rocket 9 first.
inline constexpr std::array<int, 9> kTrailerBuildOrder{9, 1, 2, 3, 4, 5, 6, 7, 8};

// Burst sprites by file number: "LV01.BMP" is file 1. The owner's initial centre is its position.
struct BurstSpriteRow {
  ShellRef owner;
  int frames;
};

inline constexpr std::array<BurstSpriteRow, 18> kBurstSprites{{
    {{Shell::kRocket, 9}, 6},   {{Shell::kAirburst, 1}, 5}, {{Shell::kRocket, 1}, 5},
    {{Shell::kAirburst, 2}, 5}, {{Shell::kRocket, 2}, 5},   {{Shell::kAirburst, 3}, 4},
    {{Shell::kRocket, 3}, 4},   {{Shell::kAirburst, 4}, 4}, {{Shell::kRocket, 4}, 4},
    {{Shell::kAirburst, 5}, 4}, {{Shell::kRocket, 5}, 4},   {{Shell::kAirburst, 6}, 4},
    {{Shell::kRocket, 6}, 4},   {{Shell::kAirburst, 7}, 4}, {{Shell::kRocket, 7}, 4},
    {{Shell::kAirburst, 8}, 4}, {{Shell::kRocket, 8}, 4},   {{Shell::kAirburst, 9}, 4},
}};

// Growth and end constants of each burst, in the order one frame visits them. A rocket's rising
// phase runs just before its burst row.
struct BurstRow {
  ShellRef shell;
  int grow_below;  // grows while the read-back width is below this
  int d_height;
  int d_width;
  int cap_above;   // clamped to the cap when the read-back width is above this
  int cap_height;
  int cap_width;
  int end_frame;   // the burst ends on reaching this frame
  int reset_height;
  int reset_width;
  int new_x_range; // the new centre x is 0 … new_x_range − 1
};

inline constexpr std::array<BurstRow, 18> kBursts{{
    {{Shell::kRocket, 1}, 150, 30, 30, 149, 151, 150, 4, 6, 6, 790},
    {{Shell::kAirburst, 1}, 141, 31, 35, 140, 157, 175, 5, 1, 1, 780},
    {{Shell::kAirburst, 2}, 110, 26, 27, 109, 130, 135, 5, 6, 6, 780},
    {{Shell::kRocket, 2}, 119, 24, 30, 120, 120, 150, 4, 4, 5, 780},
    {{Shell::kAirburst, 3}, 134, 27, 35, 133, 136, 175, 4, 6, 8, 780},
    {{Shell::kRocket, 3}, 149, 30, 35, 148, 154, 175, 4, 8, 9, 780},
    {{Shell::kAirburst, 4}, 112, 23, 28, 111, 142, 115, 4, 5, 4, 780},
    {{Shell::kRocket, 4}, 140, 23, 40, 139, 200, 119, 4, 4, 8, 780},
    {{Shell::kAirburst, 5}, 145, 28, 34, 144, 175, 147, 4, 1, 1, 780},
    {{Shell::kRocket, 5}, 138, 34, 34, 137, 169, 169, 4, 1, 1, 780},
    {{Shell::kAirburst, 6}, 152, 37, 37, 151, 188, 188, 4, 1, 1, 780},
    {{Shell::kRocket, 6}, 144, 35, 35, 143, 177, 177, 4, 1, 1, 780},
    {{Shell::kAirburst, 7}, 178, 44, 44, 177, 220, 220, 4, 1, 1, 780},
    {{Shell::kRocket, 7}, 158, 39, 39, 157, 198, 198, 4, 1, 1, 780},
    {{Shell::kAirburst, 8}, 162, 40, 40, 161, 200, 200, 4, 1, 1, 780},
    {{Shell::kRocket, 8}, 146, 36, 36, 145, 182, 182, 4, 1, 1, 780},
    {{Shell::kAirburst, 9}, 110, 27, 27, 109, 138, 138, 4, 1, 1, 780},
    {{Shell::kRocket, 9}, 201, 40, 40, 200, 205, 205, 6, 6, 6, 780},
}};

// When a rocket's sparks go back to the foot of its column.
enum class SparkReset : std::uint8_t { kEveryTick, kAtLaunch, kNone };

// The launch timer's entries in tick order. The threshold is threshold_base plus a random
// whole number below threshold_spread; the shell starts when the threshold is below its count.
struct LaunchRow {
  ShellRef shell;
  int threshold_spread;
  int threshold_base;
  SparkReset reset;
};

inline constexpr std::array<LaunchRow, 18> kLaunches{{
    {{Shell::kRocket, 9}, 16, 20, SparkReset::kAtLaunch},
    {{Shell::kAirburst, 1}, 14, 27, SparkReset::kNone},
    {{Shell::kRocket, 1}, 15, 22, SparkReset::kEveryTick},
    {{Shell::kAirburst, 2}, 14, 23, SparkReset::kNone},
    {{Shell::kRocket, 2}, 13, 25, SparkReset::kEveryTick},
    {{Shell::kAirburst, 3}, 15, 20, SparkReset::kNone},
    {{Shell::kRocket, 3}, 17, 21, SparkReset::kEveryTick},
    {{Shell::kAirburst, 4}, 15, 23, SparkReset::kNone},
    {{Shell::kRocket, 4}, 15, 24, SparkReset::kAtLaunch},
    {{Shell::kAirburst, 5}, 15, 22, SparkReset::kNone},
    {{Shell::kRocket, 5}, 13, 26, SparkReset::kAtLaunch},
    {{Shell::kAirburst, 6}, 13, 25, SparkReset::kNone},
    {{Shell::kRocket, 6}, 16, 23, SparkReset::kAtLaunch},
    {{Shell::kAirburst, 7}, 11, 28, SparkReset::kNone},
    {{Shell::kRocket, 7}, 14, 21, SparkReset::kAtLaunch},
    {{Shell::kAirburst, 8}, 11, 26, SparkReset::kNone},
    {{Shell::kRocket, 8}, 16, 20, SparkReset::kAtLaunch},
    {{Shell::kAirburst, 9}, 15, 19, SparkReset::kNone},
}};

// The start-up timer's staggered start: at this show second the shell is enabled and set going.
struct StaggerRow {
  int second;
  ShellRef shell;
};

inline constexpr std::array<StaggerRow, 17> kStagger{{
    {3, {Shell::kAirburst, 1}},  {6, {Shell::kRocket, 1}},    {11, {Shell::kAirburst, 2}},
    {14, {Shell::kRocket, 2}},   {18, {Shell::kAirburst, 3}}, {22, {Shell::kRocket, 3}},
    {26, {Shell::kAirburst, 4}}, {30, {Shell::kRocket, 4}},   {35, {Shell::kAirburst, 5}},
    {39, {Shell::kRocket, 5}},   {44, {Shell::kAirburst, 6}}, {48, {Shell::kRocket, 6}},
    {52, {Shell::kAirburst, 7}}, {56, {Shell::kRocket, 7}},   {60, {Shell::kAirburst, 8}},
    {64, {Shell::kRocket, 8}},   {69, {Shell::kAirburst, 9}},
}};

inline constexpr std::int32_t kShowSecondsMax = 20000;
inline constexpr std::int32_t kShowSecondsRestart = 40;

// Overlays.
inline constexpr char kFontFace[] = "Arial";
inline constexpr int kFontWeightCode = 1;
inline constexpr int kClockX = 500;
inline constexpr int kClockY = 570;
inline constexpr int kMessageSize = 20;
inline constexpr int kFlagFrames = 10;
inline constexpr int kFlagDelay = 125;
inline constexpr int kBannerFrames = 8;
inline constexpr int kBannerDelay = 250;

// The input ending: the number of movements must arrive within this many seconds.
inline constexpr double kMoveWindowSeconds = 10;
inline constexpr double kSecondsPerDay = 86400;

}  // namespace lumivane::tables
