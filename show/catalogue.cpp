// The display session: the full-screen display and every sprite the show will ever draw.
#include <cstdio>
#include <string>

#include "show/form1.h"

namespace lumivane {
namespace {

constexpr char kDisplayFailedText[] =
    "This program requires that you use a monitor that is capable of displaying 64K colors.";
constexpr char kDisplayFailedTitle[] = "Error opening Direct Draw!";
constexpr char kDefaultLogo[] = "Default";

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

void Form1::OpenDirectDrawSession() {
  display_open_ = display_.OpenDisplay(tables::kScreenWidth, tables::kScreenHeight,
                                       tables::kDisplayBits, "");
  if (!display_open_) {
    host_.ShowMessage(kDisplayFailedText, kDisplayFailedTitle, MessageIcon::kNone);
    return;
  }

  s_.backgroundSprite = display_.CreateSprite();
  display_.LoadFrame(s_.backgroundSprite, 1, asset_folder_ + "bg.bmp", kKeyBlack);
  display_.SetX(s_.backgroundSprite, 0);
  display_.SetY(s_.backgroundSprite, 200);

  BuildBurstSprites();
  BuildTrailers();
  BuildFlagsAndLogo();
}

void Form1::BuildBurstSprites() {
  int file_number = 0;
  for (const auto& row : tables::kBurstSprites) {
    ++file_number;
    const int n = row.owner.number;
    const bool rocket = row.owner.kind == tables::Shell::kRocket;
    SpriteId& sprite = rocket ? s_.rocketBurstSprite[n] : s_.airburstSprite[n];
    const std::int32_t x = rocket ? s_.rocketX[n] : s_.airburstX[n];
    const std::int32_t y = rocket ? s_.rocketApexY[n] : s_.airburstY[n];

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

void Form1::BuildTrailers() {
  for (const int rocket : tables::kTrailerBuildOrder) {
    const std::string path = asset_folder_ + tables::kRockets[rocket].spark_file;
    for (SpriteId& spark : s_.trailerSparks[rocket]) {
      spark = display_.CreateSprite();
      display_.LoadFrame(spark, 1, path, kKeyBlack);
      PlaceSpark(rocket, spark);
    }
  }
}

void Form1::BuildFlagsAndLogo() {
  struct FlagRow {
    SpriteId ShowState::*field;
    int first_frame;
    int x;
  };
  // The right flag starts two frames on so the pair wave out of step.
  static constexpr FlagRow kFlags[] = {
      {&ShowState::leftFlagSprite, 1, 2},
      {&ShowState::rightFlagSprite, 3, 720},
  };
  for (const auto& flag : kFlags) {
    SpriteId& sprite = s_.*flag.field;
    sprite = display_.CreateSprite();
    for (int frame = 1; frame <= tables::kFlagFrames; ++frame) {
      display_.LoadFrame(sprite, frame, asset_folder_ + NumberedFile("wavyflag", frame), kKeyTopLeft);
    }
    display_.SetFrameDelay(sprite, tables::kFlagDelay);
    display_.SetFrame(sprite, flag.first_frame);
    display_.SetX(sprite, flag.x);
    display_.SetY(sprite, 525);
  }

  s_.logoSprite = display_.CreateSprite();
  if (settings_.LogoName == kDefaultLogo) {
    for (int frame = 1; frame <= tables::kBannerFrames; ++frame) {
      display_.LoadFrame(s_.logoSprite, frame, asset_folder_ + NumberedFile("Sarvel", frame),
                         kKeyTopLeft);
    }
    display_.SetFrameDelay(s_.logoSprite, tables::kBannerDelay);
    display_.SetFrame(s_.logoSprite, 1);
  } else {
    // The user's own picture: a complete path, not inside the asset folder.
    display_.LoadFrame(s_.logoSprite, 1, settings_.LogoName, kKeyTopLeft);
  }
  display_.SetX(s_.logoSprite, 310);
  display_.SetY(s_.logoSprite, 500);
}

}  // namespace lumivane
