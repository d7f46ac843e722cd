#include "platform/win32/file_source_win.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/win32/utf.h"

namespace lumivane::win32 {

namespace {

// Files at least this large are mapped rather than read by MapOrRead: below it, the calls that
// map and unmap a file (each a round trip to the server under Wine) cost more than the copy.
constexpr std::uint64_t kMapFromBytes = 512 * 1024;

// A file opened for reading, closed with its scope. Others may read it meanwhile, and write it
// unless `keep_unwritten`: a file that is mapped must not shrink under its view.
class ReadHandle {
 public:
  explicit ReadHandle(const std::string& path, bool keep_unwritten = false)
      : handle_(path.empty() ? INVALID_HANDLE_VALUE
                             : CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                                           keep_unwritten ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
  ~ReadHandle() {
    if (open()) CloseHandle(handle_);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;

  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // The handle, closed by the caller from now on.
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // The size of a disk file; nothing for what has none (a pipe, a device).
  std::optional<std::uint64_t> Size() const {
    LARGE_INTEGER size{};
    if (GetFileType(handle_) != FILE_TYPE_DISK || !GetFileSizeEx(handle_, &size) || size.QuadPart < 0) {
      return std::nullopt;
    }
    return std::uint64_t(size.QuadPart);
  }
  // Reads into `out` until it is full or the file ends; the bytes read, or nothing on an error.
  std::optional<std::size_t> Read(std::uint8_t* out, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - done, DWORD{1} << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, out + done, ask, &got, nullptr)) return std::nullopt;
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_;
};

// A file mapped read-only into memory, unmapped and closed with it. The file stays open while it
// is mapped, so that no one can open it to write (see ReadHandle).
class MappedFileBytes final : public FileBytes {
 public:
  MappedFileBytes(HANDLE file, HANDLE mapping, const void* view, std::size_t size)
      : file_(file), mapping_(mapping), view_(view) {
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = size;
  }
  ~MappedFileBytes() override {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
    CloseHandle(file_);
  }
  MappedFileBytes(const MappedFileBytes&) = delete;
  MappedFileBytes& operator=(const MappedFileBytes&) = delete;

 private:
  HANDLE file_;
  HANDLE mapping_;
  const void* view_;
};

// Whether `path` lies on a disk that stays with the machine. A mapped file's pages are read when
// first touched, and a page that cannot be read then (a network share gone, a stick pulled out)
// is a fault that ends the program, where a failed read is only a missing picture.
bool OnFixedDisk(const std::wstring& path) {
  wchar_t volume[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(path.c_str(), volume, MAX_PATH)) return false;
  const UINT type = GetDriveTypeW(volume);
  return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

// A view of all of `file`, `size` bytes (more than 0), which takes the file's handle; null when it
// cannot be mapped, the handle left with `file`.
std::unique_ptr<const FileBytes> MapWhole(ReadHandle& file, std::uint64_t size) {
  HANDLE mapping = CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    CloseHandle(mapping);
    return nullptr;
  }
  return std::make_unique<MappedFileBytes>(file.Release(), mapping, view, static_cast<std::size_t>(size));
}

}  // namespace

// Adds the time from its making to its end, and what was read, to the source's figures.
class ReadTimer {
 public:
  explicit ReadTimer(WinFileSource& source) : source_(source) { QueryPerformanceCounter(&start_); }
  ~ReadTimer() {
    LARGE_INTEGER end{}, frequency{};
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    if (frequency.QuadPart > 0) read_.ms = double(end.QuadPart - start_.QuadPart) * 1000.0 / double(frequency.QuadPart);
    source_.Count(read_);
  }
  ReadTimer(const ReadTimer&) = delete;
  ReadTimer& operator=(const ReadTimer&) = delete;
  void Opened() { read_.files = 1; }
  void Read(std::size_t bytes) { read_.bytes = bytes; }

 private:
  WinFileSource& source_;
  WinFileSource::Reads read_;
  LARGE_INTEGER start_{};
};

void WinFileSource::Count(const Reads& read) {
  const std::lock_guard<std::mutex> lock(reads_mutex_);
  reads_.files += read.files;
  reads_.bytes += read.bytes;
  reads_.ms += read.ms;
}

WinFileSource::Reads WinFileSource::reads() const {
  const std::lock_guard<std::mutex> lock(reads_mutex_);
  return reads_;
}

namespace {

// All of an opened file, when it is at most `limit` bytes; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadOpened(const ReadHandle& file, std::size_t limit, ReadTimer& timer) {
  std::vector<std::uint8_t> bytes;
  if (const auto size = file.Size()) {
    // One read of the file's size into a buffer of that size. A file that shrank meanwhile gives
    // what it still has; one that grew is read as it was when asked.
    if (*size > limit) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(*size));
    const auto got = file.Read(bytes.data(), bytes.size());
    if (!got) return std::nullopt;
    bytes.resize(*got);
    timer.Read(*got);
    return bytes;
  }
  // No size to tell: read in pieces up to the limit.
  constexpr std::size_t kPiece = 64 * 1024;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + kPiece);
    const auto got = file.Read(bytes.data() + at, kPiece);
    if (!got) return std::nullopt;
    bytes.resize(at + *got);
    if (bytes.size() > limit) return std::nullopt;
    if (*got < kPiece) break;
  }
  timer.Read(bytes.size());
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> WinFileSource::ReadAll(const std::string& path) {
  ReadTimer timer(*this);
  const ReadHandle file(path);
  if (!file.open()) return std::nullopt;
  timer.Opened();
  return ReadOpened(file, limit_, timer);
}

std::unique_ptr<const FileBytes> WinFileSource::MapOrRead(const std::string& path) {
  {
    ReadTimer timer(*this);
    ReadHandle file(path, /*keep_unwritten=*/true);
    if (file.open()) {
      timer.Opened();
      const auto size = file.Size();
      if (size && *size >= kMapFromBytes && *size <= limit_ && OnFixedDisk(Utf8ToWide(path))) {
        if (auto mapped = MapWhole(file, *size)) {
          // its pages are read as they are touched, by whoever decodes it
          timer.Read(static_cast<std::size_t>(*size));
          return mapped;
        }
      } else if (auto bytes = ReadOpened(file, limit_, timer)) {
        return std::make_unique<CopiedFileBytes>(std::move(*bytes));
      } else {
        return nullptr;
      }
    }
  }
  // Someone has it open for writing, or it could not be mapped: read as it is.
  auto bytes = ReadAll(path);
  if (!bytes) return nullptr;
  return std::make_unique<CopiedFileBytes>(std::move(*bytes));
}

std::optional<std::vector<std::uint8_t>> WinFileSource::ReadStart(const std::string& path, std::size_t most,
                                                                  std::uint64_t& size) {
  ReadTimer timer(*this);
  const ReadHandle file(path);
  if (!file.open()) return std::nullopt;
  timer.Opened();
  const auto whole = file.Size();
  if (!whole || *whole > limit_) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(most, *whole)));
  const auto got = file.Read(bytes.data(), bytes.size());
  if (!got || *got != bytes.size()) return std::nullopt;
  timer.Read(*got);
  size = *whole;
  return bytes;
}

bool WinFileSource::Exists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace lumivane::win32
