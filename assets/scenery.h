// The still and looping pictures around the bursts: the horizon, the rising sparks, the
// waving flag, the animated name sign and the small preview picture.
#pragma once

#include <vector>

#include "engines/image.h"

namespace lumivane::assets {

constexpr int kBackgroundWidth = 800, kBackgroundHeight = 400;
constexpr int kFlagWidth = 78, kFlagHeight = 75, kFlagFrames = 10;
constexpr int kBannerWidth = 180, kBannerHeight = 64, kBannerFrames = 8;
constexpr int kPreviewWidth = 153, kPreviewHeight = 115;
constexpr int kTrailerVariants = 3;

Image RenderBackground();
// variant 1 to 3
Image RenderTrailer(int variant);
// frame 1 to kFlagFrames; the last frame leads smoothly back into the first
Image RenderFlag(int frame);
// frame 1 to kBannerFrames
Image RenderBanner(int frame);

// A full 800 x 600 still of the show in full swing, as the screen would look.
Image ComposeScene();
// Area-averaged scaling, for the preview picture.
Image Downscale(const Image& source, int width, int height);

}  // namespace lumivane::assets
