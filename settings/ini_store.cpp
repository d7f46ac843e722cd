/*
 * Keeps an INI file as a list of parsed lines, so an edit rewrites only the lines it changes. Read
 * reloads the list when the file's time stamp or size differ from the last load. It then finds the
 * first matching section and, within it, the first matching key. Save always reloads first, merges
 * the one value into the list, writes every line with its own line end into a temporary file, and
 * renames that file over the original. After a write the stored stamp is refreshed, so the next
 * Read does not parse again the file it just wrote.
 */
#include "settings/ini_store.h"

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

namespace lumivane {
namespace {

// Three bytes that, when they open the file, are dropped before parsing and written back ahead of
// the lines on rewrite.
constexpr char kBom[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Folds ASCII letters only; every other byte, UTF-8 sequences included, compares exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Each refused name is one that Load would read back differently. A section name stops at the
// first "]", a key at the first "=", and names are trimmed. A key line starting with "[" reads as
// a section, and one starting with ";" or "#" reads as a comment.
bool ValidName(const std::string& name, bool is_section) {
  if (name.empty() || Trim(name) != name) return false;
  if (name.find_first_of("\r\n") != std::string::npos) return false;
  if (is_section) return name.find(']') == std::string::npos;
  return name.find('=') == std::string::npos && name[0] != '[' && name[0] != ';' && name[0] != '#';
}

std::string EntryText(const std::string& key, const std::string& value) {
  return key + "=" + EscapeIniValue(value);
}

}  // namespace

// Only the three characters that UnescapeIniValue reverses are changed: "a" + line feed + "b" is
// stored as a, backslash, n, b, and every other byte passes through.
std::string EscapeIniValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeIniValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\\' && (next == '\\' || next == 'n' || next == 'r')) {
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
      ++i;
    } else {
      out += c;  // a backslash before anything else is taken literally, as a hand edit meant it
    }
  }
  return out;
}

IniFileStore::IniFileStore(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<IniFileStore::Stamp> IniFileStore::CurrentStamp() const {
  std::error_code ec;
  Stamp stamp;
  // Either call failing, as for a missing file, gives no stamp. Two empty stamps compare equal, so
  // a file that stays absent is not reparsed on every Read.
  stamp.time = std::filesystem::last_write_time(path_, ec);
  if (ec) return std::nullopt;
  stamp.size = std::filesystem::file_size(path_, ec);
  if (ec) return std::nullopt;
  return stamp;
}

void IniFileStore::Load() {
  lines_.clear();
  // State is reset and loaded_ is set before the file is opened, so a missing file still counts as
  // loaded and empty.
  bom_ = crlf_ = oversized_ = false;
  stamp_ = CurrentStamp();
  loaded_ = true;

  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  // Read as far as the file goes, in steps: a buffer of the largest size for every read would
  // cost 16 MB per look at a file of a few hundred bytes.
  std::string contents;
  std::array<char, 64 * 1024> chunk;
  // The loop stops once more than kMaxFileBytes are held, having read at most one chunk past the
  // limit, which tells an oversized file apart from one exactly at the limit.
  while (contents.size() <= kMaxFileBytes && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    contents.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (contents.size() > kMaxFileBytes) {
    oversized_ = true;
    contents.resize(static_cast<std::size_t>(kMaxFileBytes));
  }
  if (contents.rfind(kBom, 0) == 0) {
    bom_ = true;
    contents.erase(0, 3);
  }

  bool in_section = false;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    Line line;
    line.text = contents.substr(start, end - start);
    // Each line keeps its own ending, so that rewriting the file leaves the lines it does not
    // change byte for byte as they were (a value ending in a carriage return included).
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.eol = "\r\n";
      // Only the first line decides the file's usual line end, which is used for lines that have
      // no end of their own.
      if (lines_.empty()) crlf_ = true;
    } else if (end < contents.size()) {
      line.eol = "\n";
    }
    start = end + 1;

    const std::string trimmed = Trim(line.text);
    const auto close = trimmed.find(']');
    // A line starting with "[" and holding a "]" anywhere is a section, and text after the "]" is
    // ignored. Lines before the first section, blank lines and lines starting with ";" or "#" stay
    // kOther.
    if (!trimmed.empty() && trimmed[0] == '[' && close != std::string::npos) {
      line.kind = Line::Kind::kSection;
      line.name = Trim(trimmed.substr(1, close - 1));
      in_section = true;
    } else if (in_section && !trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#') {
      const auto eq = line.text.find('=');
      if (eq != std::string::npos && !Trim(line.text.substr(0, eq)).empty()) {
        line.kind = Line::Kind::kEntry;
        line.name = Trim(line.text.substr(0, eq));
        // The value is everything after the first "=", untrimmed, so "Key = a" reads as " a".
        line.value = UnescapeIniValue(line.text.substr(eq + 1));
      }
    }
    lines_.push_back(std::move(line));
  }
}

void IniFileStore::LoadIfChanged() {
  // Also reloads when the file appears or vanishes, since an empty stamp differs from a present
  // one.
  if (!loaded_ || CurrentStamp() != stamp_) Load();
}

std::optional<std::size_t> IniFileStore::FindSection(const std::string& section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Kind::kSection && SameName(lines_[i].name, section)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> IniFileStore::FindEntry(std::size_t section_line, const std::string& key) const {
  for (std::size_t i = section_line + 1; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Kind::kSection) break;
    if (lines_[i].kind == Line::Kind::kEntry && SameName(lines_[i].name, key)) return i;
  }
  return std::nullopt;
}

std::string IniFileStore::Read(const std::string& section, const std::string& key, const std::string& fallback) {
  // A value held by unsaved_ is returned without looking at the file at all.
  if (auto unsaved = unsaved_.Get(section, key)) return *unsaved;
  LoadIfChanged();
  const auto section_line = FindSection(section);
  if (!section_line) return fallback;
  const auto entry = FindEntry(*section_line, key);
  return entry ? lines_[*entry].value : fallback;
}

void IniFileStore::Save(const std::string& section, const std::string& key, const std::string& value) {
  // Store runs before Record, so the record carries whether the value reached the file.
  last_save_failed_ = !Store(section, key, value);
  unsaved_.Record(section, key, value, !last_save_failed_);
}

bool IniFileStore::Store(const std::string& section, const std::string& key, const std::string& value) {
  if (!ValidName(section, true) || !ValidName(key, false)) return false;
  Load();  // merge into what is on disk now, not into an older copy
  // The load stopped at the size limit, so a rewrite would drop the file's tail; such a file is
  // never written.
  if (oversized_) return false;

  Line entry;
  entry.kind = Line::Kind::kEntry;
  entry.name = key;
  entry.value = value;
  entry.text = EntryText(key, value);

  if (const auto section_line = FindSection(section)) {
    if (const auto existing = FindEntry(*section_line, key)) {
      entry.name = lines_[*existing].name;  // keep the name as the file spells it
      entry.text = EntryText(entry.name, value);
      // The replaced line keeps its own line end, so a CRLF line inside a LF file stays CRLF.
      entry.eol = lines_[*existing].eol;
      lines_[*existing] = std::move(entry);
    } else {
      // After the section's last non-blank line, so blank separators stay between sections.
      std::size_t insert = *section_line + 1;
      // For "[A]", "x=1", "", "[B]", insert ends at 2, so the new entry lands after "x=1" and
      // before the blank line.
      for (std::size_t i = *section_line + 1; i < lines_.size() && lines_[i].kind != Line::Kind::kSection; ++i) {
        if (!Trim(lines_[i].text).empty()) insert = i + 1;
      }
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), std::move(entry));
    }
  } else {
    // A blank line is added only when the file's last line has text, so a new section is set off
    // by exactly one blank line.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
    Line header;
    header.kind = Line::Kind::kSection;
    header.name = section;
    header.text = "[" + section + "]";
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(entry));
  }

  std::string contents = bom_ ? kBom : "";
  const char* eol = crlf_ ? "\r\n" : "\n";
  // A line with no end of its own, such as the file's last line or one added here, gets the usual
  // end, so a file saved without a final line break gains one.
  for (const Line& line : lines_) contents.append(line.text).append(line.eol.empty() ? eol : line.eol);
  const bool written = WriteFile(contents);
  // Refreshed in both cases: after success the next Read skips reloading, and after failure the
  // stamp describes the untouched file.
  stamp_ = CurrentStamp();
  if (!written) Load();  // hold what the file really holds
  return written;
}

bool IniFileStore::WriteFile(const std::string& contents) {
  // Shared by every store in the process, so two writes begun in the same clock tick still get
  // different temporary names.
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  // A failure here is not checked; writing the temporary file then fails and reports it.
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);

  std::filesystem::path temp = path_;
  temp += ".tmp-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
          std::to_string(counter++);
  // The old file is only replaced once the new one is complete.
  if (!WriteWholeFile(temp, contents)) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, path_, ec);
  if (ec) {
    // Removing the temporary file after a failed rename leaves only the old file in place.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

bool IniFileStore::WriteWholeFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();  // a full disk may only show when the last buffer goes out
  return !out.fail();
}

}  // namespace lumivane
