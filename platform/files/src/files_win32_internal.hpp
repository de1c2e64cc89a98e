// The Windows save with the call that puts the temporary file in place handed in, so that a
// test can make it fail as Windows may (an antivirus or an indexer holding the new file open).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "files/files.hpp"

namespace files::detail {

// The signature of ReplaceFileW.
using ReplaceFileCall = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                                      LPVOID exclude, LPVOID reserved);

// write_file with `replace_file` in place of ReplaceFileW.
base::Result<void, IoError> write_file_with(const std::string& path, std::string_view bytes, NewFile new_file,
                                            ReplaceFileCall replace_file);

}  // namespace files::detail
