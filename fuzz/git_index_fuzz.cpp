// libFuzzer target for the index file reader. Whatever the bytes, a listing read from them is
// a run of non-empty names, each followed by a NUL, and the listing of a folder is exactly the
// root listing's names below that folder, the folder's path cut from them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "git_internal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t hash_size : {std::size_t{20}, std::size_t{32}}) {
    const std::optional<std::string> root = git_graph::detail::index_entries_text(bytes, hash_size, "");
    if (!root) continue;
    FUZZ_CHECK(root->empty() || root->back() == '\0');
    FUZZ_CHECK(root->empty() || ((*root)[0] != '\0' && root->find(std::string_view("\0\0", 2)) == std::string::npos));
    // The folder of the first name that has one.
    const std::size_t slash = root->find('/');
    if (slash == std::string::npos || root->find('\0') < slash) continue;
    const std::string prefix = root->substr(0, slash + 1);
    std::string below;
    for (std::size_t at = 0; at < root->size();) {
      const std::size_t end = root->find('\0', at);
      const std::string_view name = std::string_view(*root).substr(at, end - at);
      if (name.size() > prefix.size() && name.starts_with(prefix)) {
        below.append(name.substr(prefix.size()));
        below.push_back('\0');
      }
      at = end + 1;
    }
    const std::optional<std::string> folder = git_graph::detail::index_entries_text(bytes, hash_size, prefix);
    FUZZ_CHECK(folder && *folder == below);
  }
  return 0;
}
