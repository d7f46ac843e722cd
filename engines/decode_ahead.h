// The pictures a first frame draws, decoded on a thread of their own while the program does the
// rest of its start (connects to the window system, opens its windows, loads the show), and the
// black back buffer made there too: at large sizes these are most of what stands between the
// start and the first picture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/image.h"
#include "engines/picture.h"
#include "engines/services.h"

namespace lumivane {

// A file and the colour key its pixels are decoded under.
struct FileToDecode {
  std::string path;
  int32_t key = 0;
  bool operator==(const FileToDecode&) const = default;
};

// The files a display of output_width x output_height pixels showing a logical display of
// logical_width x logical_height decodes to draw `pictures` at their own size: each picture's
// panorama pieces that are there beside it where the output reaches past the logical display on
// that side (the show's pictures with pieces reach its edges), and for the picture and each piece
// the twin the bitmap cache draws it from at the display's scale (or the file itself).
std::vector<FileToDecode> FilesDrawnFor(FileSource& files, const std::vector<FileToDecode>& pictures,
                                        int output_width, int output_height, int logical_width, int logical_height);

class DecodeAhead {
 public:
  struct Decoded {
    FileToDecode file;
    Picture pixels;  // empty when the file was read but holds no whole picture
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
  std::vector<std::optional<Picture>> decoded_;
  Image back_;
  std::mutex back_mutex_;
  std::condition_variable back_made_;
  bool back_done_ = false;
  bool back_taken_ = false;
  std::atomic<std::size_t> next_job_{0};
  std::thread thread_;
  bool taken_ = false;
};

}  // namespace lumivane
