// A settings store kept in one UTF-8 INI file: "[Section]" lines and "Key=Value" lines.
//
// Values are stored as given, with backslash, line feed and carriage return escaped ("\\", "\n",
// "\r") so that any text, a multi-line message included, reads back unchanged. Section and key
// names compare without regard to ASCII letter case; the first of duplicate sections or keys
// counts. Lines the store does not understand are kept as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/store.h"
#include "settings/unsaved_values.h"

namespace lumivane {

class IniFileStore : public SettingsStore {
 public:
  explicit IniFileStore(std::filesystem::path path);

  // Reads the file again when its time stamp or size changed since the last look. A missing
  // or unreadable file is an empty store. A value this store could not save reads as saved for
  // as long as the store lives.
  std::string Read(const std::string& section, const std::string& key, const std::string& fallback) override;
  // Merges the value into the file as it is on disk now and replaces the file as a whole (a
  // temporary file beside it, renamed over it), so a reader never sees half a file and a failed
  // write (read-only or full folder) leaves the old file as it was. Names that an INI line
  // cannot hold (empty, with a line break, "=" or "]", or blanks around them) are not stored.
  void Save(const std::string& section, const std::string& key, const std::string& value) override;

  const std::filesystem::path& Path() const { return path_; }
  // True when the last Save could not write the file (or refused the names).
  bool LastSaveFailed() const override { return last_save_failed_; }

 protected:
  // Writes `contents` as the new file `path` (the temporary one); false when that fails part
  // way. The seam through which tests simulate a full disk.
  virtual bool WriteWholeFile(const std::filesystem::path& path, const std::string& contents);

  // Files beyond this size are read only this far and never rewritten, so nothing is lost.
  static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

 private:
  struct Line {
    enum class Kind { kOther, kSection, kEntry };
    Kind kind = Kind::kOther;
    std::string text;   // the line as written in the file, without its line end
    std::string eol;    // its own line end ("\r\n" or "\n"); empty: the file's usual one
    std::string name;   // section or key name
    std::string value;  // entry value, unescaped
  };
  struct Stamp {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };

  void Load();
  void LoadIfChanged();
  std::optional<Stamp> CurrentStamp() const;
  std::optional<std::size_t> FindSection(const std::string& section) const;
  std::optional<std::size_t> FindEntry(std::size_t section_line, const std::string& key) const;
  bool Store(const std::string& section, const std::string& key, const std::string& value);
  bool WriteFile(const std::string& contents);

  std::filesystem::path path_;
  std::vector<Line> lines_;
  std::optional<Stamp> stamp_;
  bool loaded_ = false;
  bool bom_ = false;
  bool crlf_ = false;
  bool oversized_ = false;
  bool last_save_failed_ = false;
  UnsavedValues unsaved_;
};

// The escaping used for values in the file.
std::string EscapeIniValue(const std::string& value);
std::string UnescapeIniValue(const std::string& text);

}  // namespace lumivane
