// The pictures a first frame draws, decoded on a thread of their own while the program does the
// rest of its start (connects to the window system, opens its windows, loads the show), their
// parts on the screen scaled there as the display would scale them, and the black back buffer
// made there too: at large sizes these are most of what stands between the start and the first
// picture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engines/bitmap_cache.h"
#include "engines/image.h"
#include "engines/picture.h"
#include "engines/services.h"

namespace lumivane {

// Where a first frame draws a picture: enough to scale it ahead as the display will.
struct DrawnAt {
  std::string picture;  // the picture's own file (not a twin): its size is the size drawn
  int piece = -1;       // the index in kPieceSuffixes of the piece drawn beside it; -1 for itself
  std::int64_t x = 0;   // the picture's logical top-left corner
  std::int64_t y = 0;
  int output_width = 0, output_height = 0, logical_width = 0, logical_height = 0;
  bool operator==(const DrawnAt&) const = default;
};

// A file and the colour key its pixels are decoded under; with `drawn`, the picture is also
// scaled as that drawing needs.
struct FileToDecode {
  std::string path;
  int32_t key = 0;
  std::optional<DrawnAt> drawn;
  bool operator==(const FileToDecode&) const = default;
};

// A picture the show draws at a logical place on its first frame.
struct PictureAt {
  std::string path;
  int32_t key = 0;
  std::int64_t x = 0, y = 0;
};

// The files a display of output_width x output_height pixels showing a logical display of
// logical_width x logical_height decodes to draw `pictures` at their own size: each picture's
// panorama pieces that are there beside it where the output reaches past the logical display on
// that side (the show's pictures with pieces reach its edges), and for the picture and each piece
// the twin the bitmap cache draws it from at the display's scale (or the file itself), each with
// where it is drawn.
std::vector<FileToDecode> FilesDrawnFor(FileSource& files, const std::vector<PictureAt>& pictures,
                                        int output_width, int output_height, int logical_width, int logical_height);

// The part of `pixels` (decoded from `file`) on the output, scaled as the display scales it where
// `drawn` says, as the bitmap cache would make it; nothing when the display would draw it
// unscaled, not on the output, or from another file. Reads the headers of the pictures drawn;
// `pixels` are only lent, and given back as they were.
std::optional<Bitmap::Scaled> ScaleAsDrawn(FileSource& files, const std::string& file, const DrawnAt& drawn,
                                           Picture& pixels);

class DecodeAhead {
 public:
  struct Decoded {
    FileToDecode file;
    Picture pixels;  // empty when the file was read but holds no whole picture, or for size_only
    std::optional<Bitmap::Scaled> scaled;  // its part on the output, for a file drawn scaled
    // Only that part was decoded: the picture's width and height, and no pixels.
    std::optional<std::pair<int, int>> size_only;
  };
  struct Taken {
    std::vector<Decoded> pictures;  // in the order asked for, but for files that cannot be read
    Image back_buffer;              // black, of the size asked for; empty for 0 x 0 or once taken
  };

  // Starts at once. `files` must allow reading from two threads at a time and outlive this.
  DecodeAhead(FileSource& files, std::vector<FileToDecode> wanted, int back_width, int back_height);
  // Waits for the thread's work in hand, if Take has not.
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // The back buffer alone, made here if the thread has not begun it, else waited for: it is
  // wanted before the pictures are. Only the first call (of this and Take) gives it.
  Image TakeBackBuffer();
  // Everything asked for: what the thread has made, what it is making (waited for) and, made here
  // and now, what it has not started; each file is read and decoded once, by one of the two.
  // Only the first call gives anything.
  Taken Take();

 private:
  // Makes the jobs not yet claimed by either thread, one at a time.
  void Work();
  void Do(std::size_t job);

  FileSource& files_;
  const std::vector<FileToDecode> wanted_;
  const int back_width_, back_height_;
  // job 0 is the back buffer, job i > 0 the file wanted_[i - 1]; each slot is written only by the
  // thread that claimed its job, and read only after both have finished
  std::vector<std::optional<Decoded>> decoded_;
  Image back_;
  std::mutex back_mutex_;
  std::condition_variable back_made_;
  bool back_done_ = false;
  bool back_taken_ = false;
  std::atomic<std::size_t> next_job_{0};
  std::thread thread_;
  bool taken_ = false;
};

// Hands decoded pictures and their scaled parts to `cache`, which draws them instead of making
// them (see BitmapCache::AdoptDecoded and AdoptScaled).
void AdoptInto(BitmapCache& cache, std::vector<DecodeAhead::Decoded> pictures);

}  // namespace lumivane
