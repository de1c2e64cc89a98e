// What tests need from the operating system beyond std::filesystem: its own error texts, named
// pipes, privileges and our environment variables, each with its posix and win32 side.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

// True in a Windows build, where some cases cannot exist (named pipes in folders, POSIX mode
// bits and owners): those tests skip with a reason.
inline constexpr bool on_windows = std::filesystem::path::preferred_separator == '\\';

// The system's message for opening a file that does not exist, and for a path whose folder
// does not exist, as files::IoError shows them.
std::string missing_file_text();
std::string missing_folder_text();

// The system's message for a file that does not exist in the language `tag` (such as "pt-BR"),
// as UTF-8 with the line end and full stop dropped; nothing where the system has no messages
// in other languages (POSIX) or none in that one.
std::optional<std::string> missing_file_text_in(const std::string& tag);

// The manifest embedded in the Windows program at `program` (UTF-8 path), as its text; nothing
// where there is none, or on POSIX, where programs have none.
std::optional<std::string> program_manifest(const std::string& program);

// Makes a named pipe at `path`; false when it cannot be made (Windows has none in folders).
bool make_fifo(const std::filesystem::path& path);

// True when file permissions do not bind us (root on POSIX).
bool ignores_permissions();

// Sets our environment variable `name` to `value`, or removes it when there is none.
void set_env(const std::string& name, const std::optional<std::string>& value);
std::optional<std::string> get_env(const std::string& name);

// The folder list separator of PATH: ":" on POSIX, ";" on Windows.
inline constexpr char path_list_separator = on_windows ? ';' : ':';

}  // namespace test_support
