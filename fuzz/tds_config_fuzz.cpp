// libFuzzer target for the TDS configuration files. strip_jsonc only drops bytes, keeps UTF-8
// well-formed and leaves plain JSON as it is. The input, written as servers.json and as
// launch.json, loads or fails; a loaded document saved, loaded again and saved again gives the
// same file, so loading what was saved gives the same document.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "check.hpp"
#include "json/json.hpp"
#include "jsonc_internal.hpp"
#include "tds/launch.hpp"
#include "tds/server.hpp"
#include "unicode/unicode.hpp"

namespace {

namespace fs = std::filesystem;

// A folder of this process for the files, removed when the process ends.
struct Scratch {
  fs::path dir;
  Scratch() {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    dir = base / ("zentrio-fuzz-tds-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_subsequence(std::string_view part, std::string_view whole) {
  std::size_t i = 0;
  for (char c : whole)
    if (i < part.size() && part[i] == c) ++i;
  return i == part.size();
}

template <class Load, class Save>
void check_round_trip(const Scratch& scratch, std::string_view bytes, Load load, Save save) {
  std::string input = (scratch.dir / "input.json").string();
  std::string first = (scratch.dir / "first.json").string();
  std::string second = (scratch.dir / "second.json").string();
  write_file(input, bytes);
  auto loaded = load(input);
  if (!loaded) {
    FUZZ_CHECK(!loaded.error().to_string().empty());
    return;
  }
  FUZZ_CHECK(save(*loaded, first).has_value());
  auto again = load(first);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(save(*again, second).has_value());
  FUZZ_CHECK(read_file(first) == read_file(second));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string stripped = tds::strip_jsonc(bytes);
  FUZZ_CHECK(is_subsequence(stripped, bytes));
  if (unicode::is_well_formed_utf8(bytes)) FUZZ_CHECK(unicode::is_well_formed_utf8(stripped));
  if (json::parse(bytes).has_value()) FUZZ_CHECK(stripped == bytes);

  check_round_trip(scratch, bytes, tds::load_servers_file, tds::save_servers_file);
  check_round_trip(scratch, bytes, tds::load_launch_file, tds::save_launch_file);
  return 0;
}
