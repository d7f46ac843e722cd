// Painting the picture into a device context: orientation, colours, scale and the black bars.
#include "platform/win32/gdi_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumivane::win32 {
namespace {

// A memory DC over a top-down 32-bit DIB whose pixels the test reads back.
class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t fill) : width_(width) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    for (int i = 0; i < width * height; ++i) bits_[i] = fill;
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  std::uint32_t at(int x, int y) const {
    GdiFlush();
    return bits_[y * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

// 4 x 3: red top-left, green top-right, blue bottom-left, white elsewhere.
Image Sample() {
  Image image(4, 3, 0xFFFFFF);
  image.at(0, 0) = 0xFF0000;
  image.at(3, 0) = 0x00FF00;
  image.at(0, 2) = 0x0000FF;
  return image;
}

TEST(GdiPresenter, PaintsUprightAndScaledWithBlackBars) {
  GdiPresenter presenter;
  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  struct Case {
    int width, height;
    int x0, y0, scale;  // where the picture lands and how much it is enlarged
  };
  const Case cases[] = {{4, 3, 0, 0, 1}, {16, 12, 0, 0, 4}, {24, 12, 4, 0, 4}, {8, 10, 0, 2, 2}};
  for (const Case& c : cases) {
    Canvas canvas(c.width, c.height, 0x777777);
    presenter.Paint(canvas.dc(), c.width, c.height);
    const int s = c.scale;
    EXPECT_EQ(canvas.at(c.x0, c.y0), 0xFF0000u) << c.width << "x" << c.height;
    EXPECT_EQ(canvas.at(c.x0 + 4 * s - 1, c.y0), 0x00FF00u) << c.width << "x" << c.height;
    EXPECT_EQ(canvas.at(c.x0, c.y0 + 3 * s - 1), 0x0000FFu) << c.width << "x" << c.height;
    EXPECT_EQ(canvas.at(c.x0 + 4 * s - 1, c.y0 + 3 * s - 1), 0xFFFFFFu) << c.width << "x" << c.height;
    if (c.x0 > 0) {
      EXPECT_EQ(canvas.at(0, 0), 0u) << "left bar";
      EXPECT_EQ(canvas.at(c.width - 1, c.height - 1), 0u) << "right bar";
    }
    if (c.y0 > 0) {
      EXPECT_EQ(canvas.at(0, 0), 0u) << "top bar";
      EXPECT_EQ(canvas.at(c.width - 1, c.height - 1), 0u) << "bottom bar";
    }
  }
}

TEST(GdiPresenter, BlackBeforeTheFirstPictureAndAfterABadOne) {
  GdiPresenter presenter;
  Canvas canvas(8, 6, 0x777777);
  presenter.Paint(canvas.dc(), 8, 6);
  EXPECT_EQ(canvas.at(0, 0), 0u);
  EXPECT_EQ(canvas.at(7, 5), 0u);

  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  Image broken(4, 3);
  broken.pixels.resize(5);  // fewer pixels than its size says
  presenter.Present(broken, {PixelRect{0, 0, 4, 3}});
  presenter.Present(Image(), {});
  Canvas after(4, 3, 0x777777);
  presenter.Paint(after.dc(), 4, 3);
  EXPECT_EQ(after.at(0, 0), 0xFF0000u) << "a bad picture leaves the last good one";
  presenter.Paint(after.dc(), 0, -3);  // nothing to paint into: no crash
}

TEST(FitKeepingAspect, CentresWithBars) {
  struct Case {
    int tw, th;
    FitBox expected;
  };
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {1280, 1024, {0, 32, 1280, 960}},
      {600, 800, {0, 175, 600, 450}},
      {1, 1, {0, 0, 1, 1}},
      {3, 1000, {0, 499, 3, 2}},
      {0, 600, {}},
      {800, -1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitKeepingAspect(800, 600, c.tw, c.th), c.expected) << c.tw << "x" << c.th;
  }
  EXPECT_EQ(FitKeepingAspect(0, 600, 800, 600), FitBox{});
}

}  // namespace
}  // namespace lumivane::win32
