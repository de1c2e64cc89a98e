// What the command handlers share: their signature, the source reading of the commands on
// one file, the path error text and the TLPP flag of a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "advpl-syntax/encoding.hpp"
#include "base/result.hpp"

namespace zentrio_cli {

// The arguments after the command word.
using Args = std::vector<std::string>;

// Every handler prints its normal output itself and returns nothing or its error text.
base::Status run_tokens(const Args& args);
base::Status run_outline(const Args& args);
base::Status run_format(const Args& args);
base::Status run_lint(const Args& args);
base::Status run_search(const Args& args);
base::Status run_symbols(const Args& args);
base::Status run_skills(const Args& args);
base::Status run_graph(const Args& args);
base::Status run_prs(const Args& args);
base::Status run_tds_command(const Args& args);
base::Status run_update_manifest(const Args& args);

// "{path}: {error}", the form of every failure tied to a file or folder.
std::string path_error_text(std::string_view path, std::string_view error);

// "{path}: io: {system message}", the failure to read or write a file as a whole.
std::string source_io_error_text(std::string_view path, const std::error_code& code);

// The most bytes a command reads of a file the user names: far above any real source or
// document, and low enough that what the commands build from it fits in memory.
inline constexpr std::uintmax_t max_named_file_size = std::uintmax_t{16} << 20;

// Reads the file the user named, whole and within max_named_file_size; fails with
// "{path}: io: {message}", the message saying when the file is too large.
base::Result<std::string> read_named_file(const std::string& path);

// read_named_file, then the bytes decoded.
base::Result<advpl_syntax::DecodedSource> read_source_text(const std::string& path);

// Fails with "{name} não é texto UTF-8 válido" when an argument that goes into a JSON file is
// not UTF-8: the file would be written, and no reader could load it again.
base::Status require_utf8_argument(std::string_view value, std::string_view name);

// True when the extension of the path's final component is exactly "tlpp".
bool is_tlpp_path(std::string_view path);

}  // namespace zentrio_cli
