// Scaling pictures: the weights of each axis, and the region's rows made from a window of
// horizontally filtered source rows.
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "engines/picture.h"
#include "engines/picture_kernels.h"

namespace lumivane {

using namespace picture_kernels;

namespace {

// Regions of at least this many pixels are made on two threads: below it, starting a thread costs
// a fair share of the work saved.
constexpr std::int64_t kSplitPixels = std::int64_t(1) << 20;

// Shrinking: each destination pixel averages the source interval it covers, weighted by overlap.
// Enlarging: bilinear between the two nearest source centres, clamped at the edges.
AxisTaps MakeAxisTaps(int source_size, std::int64_t dst_size, std::int64_t first, int count) {
  // exact weights first: pixel k's are for the consecutive source pixels from first_tap[k]
  std::vector<std::int32_t> first_tap(static_cast<std::size_t>(count));
  std::vector<std::size_t> offset(std::size_t(count) + 1, 0);
  std::vector<double> exact;
  const double ratio = double(source_size) / double(dst_size);
  for (int k = 0; k < count; ++k) {
    const double i = double(first + k);
    if (dst_size <= source_size) {
      const double a = i * ratio;
      const double b = std::min(double(source_size), (i + 1) * ratio);
      const int ja = std::clamp(int(std::floor(a)), 0, source_size - 1);
      const int jb = std::clamp(int(std::ceil(b)), ja + 1, source_size);
      first_tap[std::size_t(k)] = ja;
      for (int j = ja; j < jb; ++j) exact.push_back(std::max(0.0, std::min(b, double(j + 1)) - std::max(a, double(j))));
    } else {
      const double centre = (i + 0.5) * ratio - 0.5;
      const double floor_c = std::floor(centre);
      const double f = centre - floor_c;
      const int ja = int(std::clamp(floor_c, 0.0, double(source_size - 1)));
      const int jb = int(std::clamp(floor_c + 1, 0.0, double(source_size - 1)));
      first_tap[std::size_t(k)] = ja;
      if (ja == jb) {
        exact.push_back(1.0);
      } else {
        exact.push_back(1.0 - f);
        exact.push_back(f);
      }
    }
    offset[std::size_t(k) + 1] = exact.size();
  }
  AxisTaps out;
  for (int k = 0; k < count; ++k) out.taps = std::max(out.taps, int(offset[std::size_t(k) + 1] - offset[std::size_t(k)]));
  out.taps += out.taps % 2;
  const std::size_t taps = std::size_t(out.taps);
  out.start.resize(std::size_t(count));
  out.weight.assign(std::size_t(count) * taps, 0);
  for (int k = 0; k < count; ++k) {
    const std::size_t n = offset[std::size_t(k) + 1] - offset[std::size_t(k)];
    const double* w = &exact[offset[std::size_t(k)]];
    // start early enough that the padded taps stay inside the source, if it is big enough
    const int shift = std::min(first_tap[std::size_t(k)], std::max(0, first_tap[std::size_t(k)] + out.taps - source_size));
    out.start[std::size_t(k)] = first_tap[std::size_t(k)] - shift;
    // fixed-point weights as differences of the rounded running total: they add up to exactly
    // kWeightOne and none is negative
    double total = 0;
    for (std::size_t t = 0; t < n; ++t) total += w[t];
    double running = 0;
    std::int32_t given = 0;
    std::int16_t* q = &out.weight[std::size_t(k) * taps + std::size_t(shift)];
    for (std::size_t t = 0; t < n; ++t) {
      running += w[t];
      const std::int32_t upto = t + 1 == n ? kWeightOne : std::int32_t(std::lround(running / total * kWeightOne));
      q[t] = std::int16_t(upto - given);
      given = upto;
    }
  }
  return out;
}

// Rows [first_row, end_row) of `out` (the region, its size set) from `source`, and their spans.
void ScaleRows(const Picture& source, const AxisTaps& h, const AxisTaps& v, const ScaleKernels& kernels,
               int first_row, int end_row, Picture& out, RowSpans& spans) {
  const int region_width = out.width;
  // a source narrower than the taps is read through a copy padded with (zero-weight) pixels
  const bool pad = h.taps > source.width;
  std::vector<std::uint32_t> padded(pad ? std::size_t(source.width) + std::size_t(h.taps) : 0, kTransparentPixel);

  // Source rows filtered horizontally, kept in a ring of as many rows as there are taps. The taps
  // of successive output rows never move upwards, so the rows an output row reads are always the
  // last ones filtered: source row r lives in slot r % taps while it is wanted, and no row is
  // moved or filtered twice.
  const std::size_t row_values = std::size_t(region_width) * 4;
  const int slots = std::max(v.taps, 1);
  std::unique_ptr<std::int16_t[]> ring(new std::int16_t[std::size_t(slots) * row_values]);
  auto slot = [&](int source_row) { return &ring[std::size_t(source_row % slots) * row_values]; };
  int filtered_end = 0;  // source rows below this one are filtered; the last `slots` are in the ring
  std::vector<const std::int16_t*> tap_rows(std::size_t(v.taps));
  for (int y = first_row; y < end_row; ++y) {
    const int first = v.start[std::size_t(y)];
    const int last = std::min(first + v.taps, source.height) - 1;  // taps past the end weigh nothing
    // rows skipped over are never read
    filtered_end = std::max(filtered_end, first);
    for (; filtered_end <= last; ++filtered_end) {
      const std::uint32_t* row = &source.pixels[std::size_t(filtered_end) * std::size_t(source.width)];
      if (pad) {
        std::copy(row, row + source.width, padded.begin());
        row = padded.data();
      }
      kernels.filter_row(row, h, region_width, slot(filtered_end));
    }
    for (int t = 0; t < v.taps; ++t) tap_rows[std::size_t(t)] = slot(std::min(first + t, last));
    std::uint32_t* made = &out.pixels[std::size_t(y) * std::size_t(region_width)];
    kernels.finish_row(tap_rows.data(), &v.weight[std::size_t(y) * std::size_t(v.taps)], v.taps, region_width, made);
    spans.Add(y, made);
  }
}

// The region of the scaled picture from `source`, weights given: rows made (on two threads for a
// large region) with their spans.
Picture ScaleWithTaps(const Picture& source, const AxisTaps& h, const AxisTaps& v, int region_width,
                      int region_height) {
  Picture out;
  const ScaleKernels kernels = ScaleKernelsFor(ActiveSimd());
  out.width = region_width;
  out.height = region_height;
  out.pixels.resize(std::size_t(region_width) * std::size_t(region_height));

  // A large region is made in two halves at once. Each half slides its own window of filtered
  // rows, and every row is computed from the same taps and weights whichever half makes it, so
  // the halves join into exactly the picture one pass would make.
  const std::int64_t pixels = std::int64_t(region_width) * region_height;
  RowSpans spans(region_width, region_height);
  if (pixels >= kSplitPixels && region_height >= 2) {
    const int middle = region_height / 2;
    RowSpans upper_spans(region_width, region_height);
    std::thread upper([&] { ScaleRows(source, h, v, kernels, 0, middle, out, upper_spans); });
    ScaleRows(source, h, v, kernels, middle, region_height, out, spans);
    upper.join();
    RowSpans::Finish(out, {&upper_spans, &spans});
  } else {
    ScaleRows(source, h, v, kernels, 0, region_height, out, spans);
    RowSpans::Finish(out, {&spans});
  }
  return out;
}

bool RegionFits(std::int64_t dst_width, std::int64_t dst_height, std::int64_t region_x, std::int64_t region_y,
                int region_width, int region_height) {
  return dst_width > 0 && dst_height > 0 && region_width > 0 && region_height > 0 && region_x >= 0 &&
         region_y >= 0 && region_x + region_width <= dst_width && region_y + region_height <= dst_height;
}

}  // namespace

Picture ScaleRegion(const Picture& source, std::int64_t dst_width, std::int64_t dst_height,
                    std::int64_t region_x, std::int64_t region_y, int region_width, int region_height) {
  if (source.empty() || source.pixels.size() < std::size_t(source.width) * std::size_t(source.height) ||
      !RegionFits(dst_width, dst_height, region_x, region_y, region_width, region_height)) {
    return {};
  }
  return ScaleWithTaps(source, MakeAxisTaps(source.width, dst_width, region_x, region_width),
                       MakeAxisTaps(source.height, dst_height, region_y, region_height), region_width, region_height);
}

ScaleReads ScaleReadsFor(int source_size, std::int64_t dst_size, std::int64_t region_first, int region_count) {
  if (source_size <= 0 || dst_size <= 0 || region_count <= 0 || region_first < 0 ||
      region_first + region_count > dst_size) {
    return {};
  }
  const AxisTaps taps = MakeAxisTaps(source_size, dst_size, region_first, region_count);
  const auto [low, high] = std::minmax_element(taps.start.begin(), taps.start.end());
  // a source smaller than the taps is read whole, through a padded copy
  if (taps.taps > source_size) return {0, source_size};
  return {*low, std::min(*high + taps.taps, source_size)};
}

Picture ScaleRegionOfPart(const Picture& part, int part_x, int part_y, int source_width, int source_height,
                          std::int64_t dst_width, std::int64_t dst_height, std::int64_t region_x,
                          std::int64_t region_y, int region_width, int region_height) {
  if (part.empty() || part.pixels.size() < std::size_t(part.width) * std::size_t(part.height) || part_x < 0 ||
      part_y < 0 || std::int64_t(part_x) + part.width > source_width ||
      std::int64_t(part_y) + part.height > source_height ||
      !RegionFits(dst_width, dst_height, region_x, region_y, region_width, region_height)) {
    return {};
  }
  AxisTaps h = MakeAxisTaps(source_width, dst_width, region_x, region_width);
  AxisTaps v = MakeAxisTaps(source_height, dst_height, region_y, region_height);
  // Every tap, even one of no weight, must fall inside the part; a source smaller than its taps is
  // padded from its whole width, which a part does not have.
  auto inside = [](AxisTaps& taps, int from, int size, int source_size) {
    if (taps.taps > source_size || taps.taps > size) return false;
    for (std::int32_t& start : taps.start) {
      if (start < from || start + taps.taps > from + size) return false;
      start -= from;
    }
    return true;
  };
  if (!inside(h, part_x, part.width, source_width) || !inside(v, part_y, part.height, source_height)) return {};
  return ScaleWithTaps(part, h, v, region_width, region_height);
}

}  // namespace lumivane
