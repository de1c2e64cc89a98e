// Agent skills: the "SKILL.md" files of a folder and of the folders up to three levels below
// it, with the name and description of their front matter. Loading never fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ai_agent {

// One loaded skill.
struct Skill {
  std::string name;         // the front matter's name, else the name of the skill's folder
  std::string description;  // the front matter's description; empty when absent
  std::filesystem::path path;  // the SKILL.md file as the walk found it
  std::filesystem::path dir;   // the folder that holds it
  std::uint8_t source = 0;     // caller's tag, copied unchanged
  std::uint8_t scope = 0;      // caller's tag, copied unchanged
  bool enabled = true;
};

// The deepest folder level below the given folder that is still searched.
inline constexpr int max_skill_depth = 3;

// The skills in and below `folder`, depth first in listing order; empty when it cannot be read.
std::vector<Skill> load_skills(const std::filesystem::path& folder, std::uint8_t source, std::uint8_t scope);

// Appends to `skills` the skills in and below `folder`, which lies `depth` levels below the
// folder given to load_skills; does nothing beyond depth 3.
void load_skills_dir(const std::filesystem::path& folder, std::vector<Skill>& skills, std::uint8_t source,
                     std::uint8_t scope, int depth);

// The skill of one SKILL.md file, or nothing when it cannot be read.
std::optional<Skill> parse_skill_file(const std::filesystem::path& path, std::uint8_t source, std::uint8_t scope);

}  // namespace ai_agent
