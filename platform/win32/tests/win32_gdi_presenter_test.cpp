// Keeping and painting the picture: orientation, colours, one pixel for one, the changed parts
// only, and black where there is no picture.
#include "platform/win32/gdi_presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

constexpr RECT kAll{0, 0, 1000, 1000};

TEST(GdiPresenter, PaintsUprightOnePixelForOneWithBlackBeyondThePicture) {
  GdiPresenter presenter;
  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  EXPECT_EQ(presenter.width(), 4);
  EXPECT_EQ(presenter.height(), 3);
  Canvas canvas(6, 5, 0x777777);
  presenter.Paint(canvas.dc(), RECT{0, 0, 6, 5});
  EXPECT_EQ(canvas.at(0, 0), 0xFF0000u);
  EXPECT_EQ(canvas.at(3, 0), 0x00FF00u);
  EXPECT_EQ(canvas.at(0, 2), 0x0000FFu);
  EXPECT_EQ(canvas.at(3, 2), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(1, 1), 0xFFFFFFu) << "not enlarged";
  EXPECT_EQ(canvas.at(4, 0), 0u) << "right of the picture";
  EXPECT_EQ(canvas.at(0, 3), 0u) << "below the picture";
  EXPECT_EQ(canvas.at(5, 4), 0u);
}

TEST(GdiPresenter, PaintsOnlyTheAreaAskedFor) {
  GdiPresenter presenter;
  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  Canvas canvas(4, 3, 0x777777);
  presenter.Paint(canvas.dc(), RECT{2, 0, 4, 1});
  EXPECT_EQ(canvas.at(3, 0), 0x00FF00u);
  EXPECT_EQ(canvas.at(2, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(0, 0), 0x777777u) << "outside the area: untouched";
  EXPECT_EQ(canvas.at(3, 1), 0x777777u);
}

TEST(GdiPresenter, KeepsOnlyTheChangedRectanglesOfAPictureOfTheSameSize) {
  GdiPresenter presenter;
  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  // The caller promises everything outside `changed` is as before; the presenter trusts it, so
  // what it did not copy shows the earlier picture.
  Image next(4, 3, 0x123456);
  struct Case {
    std::vector<PixelRect> changed;
    int x, y;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {{PixelRect{1, 1, 2, 1}}, 1, 1, 0x123456},
      {{PixelRect{1, 1, 2, 1}}, 0, 0, 0xFF0000},
      {{PixelRect{1, 1, 2, 1}}, 3, 1, 0xFFFFFF},
      {{PixelRect{3, 0, 1, 1}, PixelRect{0, 2, 1, 1}}, 3, 0, 0x123456},
      {{PixelRect{3, 0, 1, 1}, PixelRect{0, 2, 1, 1}}, 0, 2, 0x123456},
      {{PixelRect{3, 0, 1, 1}, PixelRect{0, 2, 1, 1}}, 0, 0, 0xFF0000},
      // Rectangles reaching out of the picture are cut to it; empty ones change nothing.
      {{PixelRect{-5, -5, 6, 6}}, 0, 0, 0x123456},
      {{PixelRect{3, 2, 100000, 100000}}, 3, 2, 0x123456},
      {{PixelRect{2, 2, 0, 5}, PixelRect{9, 9, 2, 2}, PixelRect{0, 0, -1, -1}}, 0, 0, 0xFF0000},
      {{PixelRect{2147483000, 0, 2147483000, 3}}, 3, 0, 0x00FF00},
      {{}, 0, 2, 0x0000FF},
  };
  for (const Case& c : cases) {
    GdiPresenter p;
    p.Present(Sample(), {PixelRect{0, 0, 4, 3}});
    p.Present(next, c.changed);
    Canvas canvas(4, 3, 0x777777);
    p.Paint(canvas.dc(), kAll);
    EXPECT_EQ(canvas.at(c.x, c.y), c.expected) << c.changed.size() << " rectangles, at " << c.x << "," << c.y;
  }
}

TEST(GdiPresenter, APictureOfANewSizeIsKeptWhole) {
  GdiPresenter presenter;
  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  Image larger(6, 4, 0x00AA00);
  larger.at(5, 3) = 0xAA0000;
  presenter.Present(larger, {PixelRect{0, 0, 1, 1}});  // a stale rectangle must not limit the copy
  EXPECT_EQ(presenter.width(), 6);
  EXPECT_EQ(presenter.height(), 4);
  Canvas canvas(6, 4, 0x777777);
  presenter.Paint(canvas.dc(), kAll);
  EXPECT_EQ(canvas.at(0, 0), 0x00AA00u);
  EXPECT_EQ(canvas.at(3, 2), 0x00AA00u);
  EXPECT_EQ(canvas.at(5, 3), 0xAA0000u);
}

TEST(GdiPresenter, BlackBeforeTheFirstPictureAndAfterABadOne) {
  GdiPresenter presenter;
  Canvas canvas(8, 6, 0x777777);
  presenter.Paint(canvas.dc(), RECT{0, 0, 8, 6});
  EXPECT_EQ(canvas.at(0, 0), 0u);
  EXPECT_EQ(canvas.at(7, 5), 0u);

  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  Image broken(4, 3);
  broken.pixels.resize(5);  // fewer pixels than its size says
  presenter.Present(broken, {PixelRect{0, 0, 4, 3}});
  presenter.Present(Image(), {});
  Canvas after(4, 3, 0x777777);
  presenter.Paint(after.dc(), kAll);
  EXPECT_EQ(after.at(0, 0), 0xFF0000u) << "a bad picture leaves the last good one";
  presenter.Paint(after.dc(), RECT{3, 3, 0, -3});  // nothing to paint into: no crash
  EXPECT_EQ(after.at(0, 0), 0xFF0000u);
}

// A presenter given a part of the window paints its picture at that part's top left, black in
// the rest of the part, and nothing outside it, even when asked to paint the whole window.
TEST(GdiPresenter, PaintsAtItsAreaAndNowhereElse) {
  struct Case {
    const char* name;
    RECT area;
    int x, y;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"picture's top left at the area's", {3, 2, 9, 7}, 3, 2, 0xFF0000},
      {"its top right", {3, 2, 9, 7}, 6, 2, 0x00FF00},
      {"its bottom left", {3, 2, 9, 7}, 3, 4, 0x0000FF},
      {"in the area right of the picture: black", {3, 2, 9, 7}, 8, 2, 0},
      {"in the area below the picture: black", {3, 2, 9, 7}, 3, 6, 0},
      {"left of the area: untouched", {3, 2, 9, 7}, 2, 2, 0x777777},
      {"above the area: untouched", {3, 2, 9, 7}, 3, 1, 0x777777},
      {"right of the area: untouched", {3, 2, 9, 7}, 9, 2, 0x777777},
      {"an area smaller than the picture cuts it", {3, 2, 5, 4}, 4, 3, 0xFFFFFF},
      {"and draws nothing past its edge", {3, 2, 5, 4}, 5, 2, 0x777777},
      {"an empty area draws nothing", {3, 2, 3, 7}, 3, 2, 0x777777},
  };
  for (const Case& c : cases) {
    GdiPresenter presenter;
    presenter.SetArea(c.area);
    presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
    Canvas canvas(12, 9, 0x777777);
    presenter.Paint(canvas.dc(), RECT{0, 0, 12, 9});
    EXPECT_EQ(canvas.at(c.x, c.y), c.expected) << c.name;
  }
  // Asked for part of the area only: the rest stays as it was.
  GdiPresenter presenter;
  presenter.SetArea(RECT{3, 2, 9, 7});
  presenter.Present(Sample(), {PixelRect{0, 0, 4, 3}});
  Canvas canvas(12, 9, 0x777777);
  presenter.Paint(canvas.dc(), RECT{5, 0, 12, 3});
  EXPECT_EQ(canvas.at(6, 2), 0x00FF00u);
  EXPECT_EQ(canvas.at(8, 2), 0u);
  EXPECT_EQ(canvas.at(4, 2), 0x777777u);
  EXPECT_EQ(canvas.at(6, 3), 0x777777u);
}

}  // namespace
}  // namespace lumivane::win32
