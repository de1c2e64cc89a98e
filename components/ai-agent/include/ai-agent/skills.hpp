// Agent skills: the "SKILL.md" files of a folder and of the folders up to three levels below
// it, with the name and description of their front matter. Loading never fails.
#pragma once

#include <cstdint>
#include <filesystem>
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

// The skills in and below `folder`, depth first in listing order; empty when it cannot be read.
std::vector<Skill> load_skills(const std::filesystem::path& folder, std::uint8_t source, std::uint8_t scope);

}  // namespace ai_agent
