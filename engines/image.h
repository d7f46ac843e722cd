// A plain 32-bit picture: pixels are 0x00RRGGBB, rows top to bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace lumivane {

// A rectangle of pixels: columns [x, x + width), rows [y, y + height).
struct PixelRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// An allocator whose elements made without a value are left unset, as `new T` leaves them. A
// decoder or scaler sizes its pixels and then writes every one of them; zeroing them first would
// be a pass of its own over megabytes at large sizes, for nothing.
template <class T>
struct UnsetOnGrow : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetOnGrow<U>;
  };
  UnsetOnGrow() = default;
  template <class U>
  UnsetOnGrow(const UnsetOnGrow<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Pixels grown by resize are unset: whoever grows them writes them.
using PixelVector = std::vector<std::uint32_t, UnsetOnGrow<std::uint32_t>>;

struct Image {
  int width = 0;
  int height = 0;
  PixelVector pixels;  // width * height entries

  Image() = default;
  Image(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
  // Its pixels unset, for a maker that writes every one.
  static Image Unset(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.resize(std::size_t(w) * std::size_t(h));
    return image;
  }
  bool empty() const { return width <= 0 || height <= 0; }
  std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

}  // namespace lumivane
