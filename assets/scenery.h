// The still and looping pictures around the bursts: the horizon, the rising sparks, the
// waving flag, the animated name sign and the small preview picture.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/image.h"

namespace lumivane::assets {

constexpr int kBackgroundWidth = 800, kBackgroundHeight = 400;
constexpr int kBackgroundSideWidth = 672, kBackgroundBelowHeight = 416;
constexpr int kFlagWidth = 78, kFlagHeight = 75, kFlagFrames = 10;
constexpr int kBannerWidth = 180, kBannerHeight = 64, kBannerFrames = 8;
constexpr int kPreviewWidth = 153, kPreviewHeight = 115;
constexpr int kTrailerVariants = 3;
// The flag is painted cloth, cut out by its top-left colour; that colour must not be black, or the
// display would draw the flag as light and the scenery would shine through the cloth. Nothing in
// the cloth or the pole is this colour.
constexpr std::uint32_t kFlagKeyColour = 0xFF00FF;

// Every picture below is drawn at `scale` k: k times its size, at that resolution.
Image RenderBackground(int scale = 1);
// The scenery going on past the background, for screens of another shape: to its left and
// right (kBackgroundSideWidth x kBackgroundHeight, meeting its left and right edges) and below
// it (kBackgroundWidth x kBackgroundBelowHeight, the lake nearer the viewer).
Image RenderBackgroundLeft(int scale = 1);
Image RenderBackgroundRight(int scale = 1);
Image RenderBackgroundBelow(int scale = 1);
// variant 1 to 3
Image RenderTrailer(int variant, int scale = 1);
// frame 1 to kFlagFrames; the last frame leads smoothly back into the first
Image RenderFlag(int frame, int scale = 1);
// frame 1 to kBannerFrames
Image RenderBanner(int frame, int scale = 1);

// A full 800 x 600 still of the show in full swing, as the screen would look.
Image ComposeScene();
// Area-averaged scaling, for the preview picture.
Image Downscale(const Image& source, int width, int height);

}  // namespace lumivane::assets
