// The steps of the skills loader: the walk of one folder and the reading of one SKILL.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "ai-agent/skills.hpp"

namespace ai_agent {

// The deepest folder level below the given folder that is still searched.
inline constexpr int max_skill_depth = 3;

// Appends to `skills` the skills in and below `folder`, which lies `depth` levels below the
// folder given to load_skills; does nothing beyond depth 3.
void load_skills_dir(const std::filesystem::path& folder, std::vector<Skill>& skills, std::uint8_t source,
                     std::uint8_t scope, int depth);

// The skill of one SKILL.md file, or nothing when it cannot be read.
std::optional<Skill> parse_skill_file(const std::filesystem::path& path, std::uint8_t source, std::uint8_t scope);

}  // namespace ai_agent
