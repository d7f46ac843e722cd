// The display session: the full-screen display and every sprite the show will ever draw.
#include <cstdio>
#include <string>

#include "show/show.h"

#include "settings/memory_store.h"

namespace lumivane {
namespace {

constexpr char kDisplayFailedText[] =
    "This program requires that you use a monitor that is capable of displaying 64K colors.";
constexpr char kDisplayFailedTitle[] = "Error opening Direct Draw!";
constexpr char kDefaultLogo[] = "Default";
constexpr char kSceneryFile[] = "bg.bmp";
constexpr int32_t kSceneryKey = kKeyBlack;
constexpr int32_t kOverlayKey = kKeyTopLeft;
// Where the scenery, the flags and the logo stand; the first frame draws them there.
constexpr int32_t kSceneryX = 0, kSceneryY = 200;
constexpr int32_t kFlagY = 525;
constexpr int32_t kLogoX = 310, kLogoY = 500;

struct FlagRow {
  SpriteId ShowState::*field;
  int first_frame;
  int x;
};
// The right flag starts two frames on so the pair wave out of step.
constexpr FlagRow kFlags[] = {
    {&ShowState::left_flag_sprite, 1, 2},
    {&ShowState::right_flag_sprite, 3, 720},
};

// "LV07.BMP" for frame 1, "LV07b.BMP" … "LV07f.BMP" for frames 2 to 6.
std::string BurstFile(int file_number, int frame) {
  char name[16];
  if (frame == 1) {
    std::snprintf(name, sizeof name, "LV%02d.BMP", file_number);
  } else {
    std::snprintf(name, sizeof name, "LV%02d%c.BMP", file_number, char('a' + frame - 1));
  }
  return name;
}

// "wavyflag01.BMP", "Sarvel08.BMP": a stem and a two-digit frame number.
std::string NumberedFile(const char* stem, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d.BMP", stem, frame);
  return name;
}

}  // namespace

void Show::CreateSprites() {
  display_open_ = display_.OpenDisplay(tables::kScreenWidth, tables::kScreenHeight,
                                       tables::kDisplayBits, "");
  if (!display_open_) {
    host_.ShowMessage(kDisplayFailedText, kDisplayFailedTitle, MessageIcon::kNone);
    return;
  }

  s_.background_sprite = display_.CreateSprite();
  display_.LoadFrame(s_.background_sprite, 1, asset_folder_ + kSceneryFile, kSceneryKey);
  display_.SetX(s_.background_sprite, kSceneryX);
  display_.SetY(s_.background_sprite, kSceneryY);

  BuildBurstSprites();
  BuildTrailers();
  BuildFlagsAndLogo();
}

void Show::BuildBurstSprites() {
  int file_number = 0;
  for (const auto& row : tables::kBurstSprites) {
    ++file_number;
    Burst& burst = BurstOf(s_, row.owner);
    SpriteId& sprite = burst.sprite;
    const std::int32_t x = burst.x;
    const std::int32_t y = burst.y;

    sprite = display_.CreateSprite();
    for (int frame = 1; frame <= row.frames; ++frame) {
      display_.LoadFrame(sprite, frame, asset_folder_ + BurstFile(file_number, frame), kKeyTopLeft);
    }
    display_.SetFrameDelay(sprite, tables::kBurstFrameDelay);
    display_.SetFrame(sprite, 1);
    display_.SetX(sprite, x);
    display_.SetY(sprite, y);
    display_.SetHeight(sprite, 1);
    display_.SetWidth(sprite, 1);
  }
}

void Show::BuildTrailers() {
  for (const int rocket : tables::kTrailerBuildOrder) {
    const std::string path = asset_folder_ + tables::kRockets[rocket].spark_file;
    for (SpriteId& spark : s_.rockets[rocket].sparks) {
      spark = display_.CreateSprite();
      display_.LoadFrame(spark, 1, path, kKeyBlack);
      PlaceSpark(rocket, spark);
    }
  }
}

void Show::BuildFlagsAndLogo() {
  for (const auto& flag : kFlags) {
    SpriteId& sprite = s_.*flag.field;
    sprite = display_.CreateSprite();
    for (int frame = 1; frame <= tables::kFlagFrames; ++frame) {
      display_.LoadFrame(sprite, frame, asset_folder_ + NumberedFile("wavyflag", frame), kOverlayKey);
    }
    display_.SetFrameDelay(sprite, tables::kFlagDelay);
    display_.SetFrame(sprite, flag.first_frame);
    display_.SetX(sprite, flag.x);
    display_.SetY(sprite, kFlagY);
  }

  s_.logo_sprite = display_.CreateSprite();
  if (settings_.LogoName == kDefaultLogo) {
    for (int frame = 1; frame <= tables::kBannerFrames; ++frame) {
      display_.LoadFrame(s_.logo_sprite, frame, asset_folder_ + NumberedFile("Sarvel", frame), kOverlayKey);
    }
    display_.SetFrameDelay(s_.logo_sprite, tables::kBannerDelay);
    display_.SetFrame(s_.logo_sprite, 1);
  } else {
    // The user's own picture: a complete path, not inside the asset folder. On a black ground
    // it is drawn as light, on any other its corner colour is cut out (see ColourKey).
    display_.LoadFrame(s_.logo_sprite, 1, settings_.LogoName, kOverlayKey);
  }
  display_.SetX(s_.logo_sprite, kLogoX);
  display_.SetY(s_.logo_sprite, kLogoY);
}

std::vector<Show::PictureFile> Show::FirstFrameScenery(const ShowSettings& settings, const std::string& asset_folder) {
  // What OnFrame draws before any shell is launched, in the frames BuildFlagsAndLogo sets.
  std::vector<PictureFile> files{{asset_folder + kSceneryFile, kSceneryKey, kSceneryX, kSceneryY}};
  if (settings.FlagsWavy == 1) {
    for (const auto& flag : kFlags) {
      files.push_back({asset_folder + NumberedFile("wavyflag", flag.first_frame), kOverlayKey, flag.x, kFlagY});
    }
  }
  if (settings.FlagsLogo == 1) {
    files.push_back({settings.LogoName == kDefaultLogo ? asset_folder + NumberedFile("Sarvel", 1) : settings.LogoName,
                     kOverlayKey, kLogoX, kLogoY});
  }
  return files;
}

std::vector<FileToDecode> Show::FirstFrameFiles(FileSource& files, SettingsStore& store, const std::string& asset_folder,
                                                int width, int height) {
  ShowSettings settings;
  if (NeedsSeeding(store)) {
    // The load seeds the store first; the store itself is not written before then.
    MemoryStore seeded;
    SeedSettings(seeded);
    settings = ReadShowSettings(seeded);
  } else {
    settings = ReadShowSettings(store);
  }
  std::vector<PictureAt> scenery;
  for (const PictureFile& f : FirstFrameScenery(settings, asset_folder)) scenery.push_back({f.path, f.key, f.x, f.y});
  return FilesDrawnFor(files, scenery, width, height, tables::kScreenWidth, tables::kScreenHeight);
}

}  // namespace lumivane
