// The skills loader. The walk lists each folder in the order the system gives, descends into
// every sub-folder (links followed) before going on, and reads every entry named exactly
// "SKILL.md" that is a plain file of a sane size. Depth bounds the walk, and a folder reached
// again through a link (the same device and number) is not listed again, so links back into
// the tree add nothing: the first path that reached a folder is the one its skills keep.
#include "ai-agent/skills.hpp"

#include <string_view>
#include <system_error>

#include "advpl-syntax/encoding.hpp"
#include "skills_internal.hpp"
#include "files/files.hpp"
#include "unicode/unicode.hpp"

namespace ai_agent {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The value of a front-matter line: trimmed, then stripped of quotes and apostrophes at both ends.
std::string clean_value(std::string_view value) {
  value = unicode::trim(value);
  while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
  return std::string(value);
}

}  // namespace

std::optional<Skill> parse_skill_file(const std::filesystem::path& path, std::uint8_t source, std::uint8_t scope) {
  // Only plain files of a sane size are read: a named pipe would block the load for good, a
  // link to a device such as /dev/zero would never end, and a huge file would fill memory.
  auto bytes = files::read_file(files::path_text(path), max_skill_file_size, files::FileKinds::Plain);
  if (!bytes) return std::nullopt;
  const std::string text = advpl_syntax::decode_source(*bytes).text;

  std::optional<std::string> name;
  std::optional<std::string> description;
  if (starts_with(text, "---")) {
    std::size_t end = text.find("\n---", 3);
    if (end != std::string::npos) {
      std::string_view front = std::string_view(text).substr(3, end - 3);
      std::size_t begin = 0;
      while (begin <= front.size()) {
        std::size_t lf = front.find('\n', begin);
        std::string_view line = front.substr(begin, lf == std::string_view::npos ? std::string_view::npos : lf - begin);
        // The CR before each LF, the closing one included, is part of the break.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 5 && starts_with(line, "name:")) {
          name = clean_value(line.substr(5));
        } else if (line.size() >= 12 && starts_with(line, "description:")) {
          description = clean_value(line.substr(12));
        }
        if (lf == std::string_view::npos) break;
        begin = lf + 1;
      }
    }
  }

  if (!path.has_parent_path()) return std::nullopt;
  Skill skill;
  skill.path = path;
  skill.dir = path.parent_path();
  if (name && !name->empty()) {
    skill.name = std::move(*name);
  } else {
    const std::string last = files::path_text(skill.dir.filename());
    skill.name = last == "." || last == ".." ? std::string() : unicode::lossy_utf8(last);
  }
  skill.description = description.value_or(std::string());
  skill.source = source;
  skill.scope = scope;
  skill.enabled = true;
  return skill;
}

void load_skills_dir(const std::filesystem::path& folder, SkillWalk& walk, int depth) {
  if (depth > max_skill_depth) return;
  // A folder that cannot be told apart is listed all the same; the depth still bounds the walk.
  auto version = files::file_version(files::path_text(folder));
  if (version && *version && !walk.listed.emplace((*version)->device, (*version)->file).second) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path entry = folder / it->path().filename();
    std::error_code kind_error;
    if (std::filesystem::is_directory(entry, kind_error)) {
      load_skills_dir(entry, walk, depth + 1);
    } else if (entry.filename() == "SKILL.md") {
      if (auto skill = parse_skill_file(entry, walk.source, walk.scope)) walk.skills.push_back(std::move(*skill));
    }
  }
}

std::vector<Skill> load_skills(const std::filesystem::path& folder, std::uint8_t source, std::uint8_t scope) {
  SkillWalk walk;
  walk.source = source;
  walk.scope = scope;
  load_skills_dir(folder, walk, 0);
  return std::move(walk.skills);
}

}  // namespace ai_agent
