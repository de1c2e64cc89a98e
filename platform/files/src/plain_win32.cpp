// Windows implementation of the bounded read and the stamp. The read opens the path once
// (the reparse point itself when links are skipped, so that it can be recognised and refused),
// checks on the handle that it is a plain disk file within the limit, and reads the size seen,
// so that a file that grows meanwhile is read as it was when opened. The stamp opens the path with
// backup semantics, which reaches folders too, following links.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "path_win32_internal.hpp"

namespace files {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;  // owns a system handle
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Symbolic links, junctions and mount points carry a name-surrogate reparse tag.
bool is_name_surrogate(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) == 0) return true;
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag.ReparseTag);
}

}  // namespace

std::optional<std::size_t> read_plain_file_into(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, std::string& buffer, const PieceCheck& check) {
  DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN;
  if (links == Links::Skip) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  Handle file(::CreateFileW(system_path(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file.valid()) return std::nullopt;  // a folder, without backup semantics, fails here too
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  if (links == Links::Skip && is_name_surrogate(file.get())) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file.get(), &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) return std::nullopt;
  // Reads stop once the size seen has come (no further read to meet the end of the file); only
  // a file that reports no size is read on to its end, within the limit.
  // The file is read whole, then looked at as the pieces would have been.
  const std::size_t want = size == 0 ? 1 : static_cast<std::size_t>(size);
  if (buffer.size() < want) buffer.resize(want);
  std::size_t got = 0;
  while (size == 0 || got < size) {
    const std::size_t room = (size == 0 ? buffer.size() : static_cast<std::size_t>(size)) - got;
    DWORD chunk = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
    DWORD n = 0;
    if (::ReadFile(file.get(), buffer.data() + got, chunk, &n, nullptr) == 0) return std::nullopt;
    if (n == 0) break;
    got += n;
    if (got > limit) return std::nullopt;
    if (size == 0 && got == buffer.size()) buffer.resize(got + 64 * 1024);
  }
  if (check.look && look_at_pieces(std::string_view(buffer.data(), got), check) != PieceLook::Whole) return std::nullopt;
  return got;
}

std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
  // The C++ library's listing goes through a MAX_PATH buffer and gives no attributes; the
  // system's own listing gives each entry's attributes and, for a reparse point, its tag.
  std::wstring pattern = long_form(folder);
  if (pattern.empty()) return std::nullopt;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // Only the root of an empty drive lists nothing at all, not even "." and "..".
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>();
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    EntryKind kind = EntryKind::File;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0))
      kind = EntryKind::Link;
    else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      kind = EntryKind::Folder;
    entries.push_back({std::filesystem::path(std::wstring(name)), kind});
  } while (::FindNextFileW(find, &data) != 0);
  ::FindClose(find);
  return entries;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  Handle entry(::CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(entry.get(), &info) == 0) return std::nullopt;
  // FILETIME counts 100 ns steps since 1601-01-01; 1970 lies 11644473600 seconds later.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  constexpr std::uint64_t epoch_ticks = 116444736000000000ull;
  if (ticks < epoch_ticks) return std::nullopt;
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return FileStamp{(ticks - epoch_ticks) * 100, size};
}

// Each Windows handle table belongs to the process; there is nothing to give a thread.
void use_own_descriptor_table() {}

}  // namespace files
