// The steps of the skills loader: the walk of one folder and the reading of one SKILL.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ai-agent/skills.hpp"

namespace ai_agent {

// The deepest folder level below the given folder that is still searched.
inline constexpr int max_skill_depth = 3;

// The most bytes read of a SKILL.md; a larger one is left out like one that cannot be read.
inline constexpr std::uintmax_t max_skill_file_size = std::uintmax_t{1} << 20;

// What one load carries through its walk.
struct SkillWalk {
  std::vector<Skill> skills;  // found so far, in walk order
  std::uint8_t source = 0;
  std::uint8_t scope = 0;
  // The device and number of every folder listed: a folder reached again (through a link) is
  // not listed twice.
  std::set<std::pair<std::uint64_t, std::uint64_t>> listed;
};

// Appends to the walk's skills those in and below `folder`, which lies `depth` levels below the
// folder given to load_skills; does nothing beyond depth 3 or for a folder already listed.
void load_skills_dir(const std::filesystem::path& folder, SkillWalk& walk, int depth);

// The skill of one SKILL.md file, or nothing when it cannot be read.
std::optional<Skill> parse_skill_file(const std::filesystem::path& path, std::uint8_t source, std::uint8_t scope);

}  // namespace ai_agent
