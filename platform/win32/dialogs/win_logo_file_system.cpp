/*
 * Implements the logo picker's file system with Win32 wide-character calls, taking and returning
 * UTF-8 paths and converting them on every call. Folders and Files share one FindFirstFileW walk
 * that skips the dot entries and hidden or system items, then keeps only directories or only
 * non-directories. Drives turns the drive-string block into upper-case "X:" names, StartFolder
 * reports the process's current directory, and CanOpen checks that a path is a directory whose
 * contents can be enumerated. Calls that probe drives run inside QuietDriveErrors, so an empty
 * removable drive fails quietly instead of raising a system dialog.
 */
#include "platform/win32/dialogs/win_logo_file_system.h"

#include <windows.h>

#include <cwchar>
#include <iterator>

#include "platform/win32/utf.h"

namespace lumivane::win32 {
namespace {

// Keeps the "no disk in drive" system dialog away while a drive is probed.
class QuietDriveErrors {
 public:
  // SetErrorMode returns the previous mode, which the destructor puts back, so the quiet mode
  // covers only calls made inside this object's scope.
  QuietDriveErrors() : before_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~QuietDriveErrors() { SetErrorMode(before_); }

 private:
  UINT before_;
};

// "C:\PICS" becomes L"C:\PICS\*", and "C:\" becomes L"C:\*" with no doubled separator; an empty
// folder would give L"*", which is why callers return early on empty input.
std::wstring SearchPattern(const std::string& folder) {
  std::wstring path = Utf8ToWide(folder);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + L'*';
}

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

enum class EntryKind { kFolder, kFile };

std::vector<std::string> ListEntries(const std::string& folder, EntryKind kind) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  QuietDriveErrors quiet;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(SearchPattern(folder).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (IsDotEntry(found.cFileName)) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Comparing the directory flag with the requested kind keeps folders for kFolder and
    // everything else for kFile.
    if (is_folder == (kind == EntryKind::kFolder)) names.push_back(WideToUtf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

std::vector<std::string> WinLogoFileSystem::Drives() {
  std::vector<std::string> drives;
  // Each root such as "C:\" takes four wide characters including its terminator, and the block
  // ends with one extra terminator; a return value that does not fit this buffer leaves the list
  // empty.
  wchar_t buffer[27 * 4 + 1] = {};
  const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer) - 1), buffer);
  if (length == 0 || length >= std::size(buffer)) return drives;
  for (const wchar_t* root = buffer; *root; root += wcslen(root) + 1) {
    const wchar_t letter = root[0];
    // Skipping non-ASCII letters lets the narrowing cast to char keep the letter unchanged, and
    // lower-case letters are raised, so "d:\" yields "D:".
    if (root[1] != L':' || letter > 0x7F) continue;
    const char upper = static_cast<char>(letter >= L'a' && letter <= L'z' ? letter - L'a' + L'A' : letter);
    drives.push_back(std::string{upper, ':'});
  }
  return drives;
}

std::string WinLogoFileSystem::StartFolder() {
  // Called with size 0, GetCurrentDirectoryW returns the size needed including the terminator; the
  // second call returns the length without it. If either call fails, or the directory grew between
  // the calls, the result falls back to "C:\".
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return "C:\\";
  std::wstring folder(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) return "C:\\";
  folder.resize(length);
  return WideToUtf8(folder);
}

bool WinLogoFileSystem::CanOpen(const std::string& folder) {
  if (folder.empty()) return false;
  QuietDriveErrors quiet;
  const DWORD attributes = GetFileAttributesW(Utf8ToWide(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(SearchPattern(folder).c_str(), &found);
  // A directory that has no entries to match reports ERROR_FILE_NOT_FOUND and still counts as
  // openable; any other failure, such as denied access, does not.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  FindClose(search);
  return true;
}

std::vector<std::string> WinLogoFileSystem::Folders(const std::string& folder) {
  return ListEntries(folder, EntryKind::kFolder);
}

std::vector<std::string> WinLogoFileSystem::Files(const std::string& folder) {
  return ListEntries(folder, EntryKind::kFile);
}

}  // namespace lumivane::win32
