// Reads files by UTF-8 path through the wide Windows file calls, so any file name works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engines/services.h"

namespace lumivane::win32 {

class WinFileSource : public FileSource {
 public:
  // Files larger than `limit` bytes read as nothing: no asset is that big, and an unbounded
  // read of a wrong path (a device, a huge file) must not take the show down.
  explicit WinFileSource(std::size_t limit = std::size_t{256} << 20) : limit_(limit) {}
  std::optional<std::vector<std::uint8_t>> ReadAll(const std::string& path) override;
  // Files of half a megabyte and more are mapped, and kept from being written while they are.
  std::unique_ptr<const FileBytes> MapOrRead(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<std::vector<std::uint8_t>> ReadStart(const std::string& path, std::size_t most,
                                                     std::uint64_t& size) override;

  // What was read so far: files opened for reading, bytes read and the time spent, for the
  // start-up marks of the trace.
  struct Reads {
    std::uint32_t files = 0;
    std::uint64_t bytes = 0;
    double ms = 0;
  };
  Reads reads() const;

 private:
  // Adds one read's figures; reads may come from two threads at once.
  void Count(const Reads& read);
  friend class ReadTimer;

  std::size_t limit_;
  mutable std::mutex reads_mutex_;
  Reads reads_;
};

}  // namespace lumivane::win32
