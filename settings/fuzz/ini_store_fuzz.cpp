// libFuzzer target for the settings file: every byte string is a settings file as found on
// disk. The store must read it, merge a new value into it, and keep everything else it held.
//   lumivane_ini_store_fuzz -runs=1000000 <corpus-dir>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/ini_store.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "ini_store_fuzz: %s\n", what);
    std::abort();
  }
}

std::filesystem::path ScratchFile() {
  static const std::filesystem::path path = [] {
    std::error_code ec;
    std::filesystem::path dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
    dir /= "lumivane-ini-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir, ec);
    return dir / "lumivane.ini";
  }();
  return path;
}

struct Name {
  const char* section;
  const char* key;
};
constexpr std::array<Name, 6> kNames{{
    {"Startup", "Clock"}, {"Startup", "Message"}, {"startup", "FONTSIZE"},
    {"System", "SetReg"}, {"A", "k"},             {"Other", "Keep"},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Any text, escaped, reads back as itself.
  Check(UnescapeIniValue(EscapeIniValue(bytes)) == bytes, "escaping round trip");

  const auto path = ScratchFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::array<std::string, kNames.size()> before;
  IniFileStore store(path);
  for (std::size_t i = 0; i < kNames.size(); ++i) before[i] = store.Read(kNames[i].section, kNames[i].key, "\x01missing");

  // The value to merge: the input's last bytes, line breaks and all.
  const std::string value = bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 24));
  const std::size_t target = size == 0 ? 0 : data[0] % kNames.size();
  store.Save(kNames[target].section, kNames[target].key, value);
  Check(!store.LastSaveFailed(), "a scratch file could not be saved");

  IniFileStore reread(path);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::string now = reread.Read(kNames[i].section, kNames[i].key, "\x01missing");
    if (i == target) {
      Check(now == value, "the saved value does not read back");
      Check(store.Read(kNames[i].section, kNames[i].key, "") == value, "the writer reads another value");
    } else {
      Check(now == before[i], "a value that was not saved changed");
    }
  }
  return 0;
}
