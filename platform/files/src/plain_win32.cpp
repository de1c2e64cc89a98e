// Windows implementation of the bounded read and the stamp. The read opens the path once
// (the reparse point itself when links are skipped, so that it can be recognised and refused),
// checks on the handle that it is a plain disk file within the limit (a pipe is read to its end
// only when asked for), and reads the size seen, so that a file that grows meanwhile is read as
// it was when opened. The stamp opens the path with
// backup semantics, which reaches folders too, following links.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "read_internal.hpp"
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

IoError last_error() {
  return IoError{std::error_code(static_cast<int>(::GetLastError()), std::system_category())};
}

}  // namespace

namespace detail {

base::Result<std::size_t, IoError> read_bounded(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, FileKinds kinds, std::string& buffer) {
  DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN;
  if (links == Links::Skip) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const std::wstring native = system_path(path);
  Handle file(::CreateFileW(native.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file.valid()) {
    IoError error = last_error();
    // Opening a folder as a file is refused as access denied; say what it is instead.
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
    return base::fail(error);
  }
  const bool disk = ::GetFileType(file.get()) == FILE_TYPE_DISK;
  const IoError not_plain{make_error_code(ReadRefusal::NotPlain)};
  if (!disk && kinds == FileKinds::Plain) return base::fail(not_plain);
  if (links == Links::Skip && is_name_surrogate(file.get())) return base::fail(not_plain);
  std::uint64_t size = 0;
  if (disk) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file.get(), &info) == 0) return base::fail(last_error());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit) return base::fail(IoError{make_error_code(ReadRefusal::TooLarge)});
  }
  // Reads stop once the size seen has come (no further read to meet the end of the file); what
  // reports no size (a pipe, a console) is read on to its end, within the limit.
  constexpr std::size_t step = 64 * 1024;
  const std::size_t want = size == 0 ? step : static_cast<std::size_t>(size);
  if (buffer.size() < want) buffer.resize(want);
  std::size_t got = 0;
  while (size == 0 || got < size) {
    const std::size_t room = (size == 0 ? buffer.size() : static_cast<std::size_t>(size)) - got;
    DWORD chunk = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
    DWORD n = 0;
    if (::ReadFile(file.get(), buffer.data() + got, chunk, &n, nullptr) == 0) {
      // The writer of a pipe has closed it: that is its end.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      return base::fail(last_error());
    }
    if (n == 0) break;
    got += n;
    if (got > limit) return base::fail(IoError{make_error_code(ReadRefusal::TooLarge)});
    if (size == 0 && got == buffer.size()) buffer.resize(got + step);
  }
  return got;
}

}  // namespace detail

std::optional<std::size_t> read_plain_file_into(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, std::string& buffer, const PieceCheck& check) {
  // The file is read whole, then looked at as the pieces would have been.
  auto got = detail::read_bounded(path, limit, links, FileKinds::Plain, buffer);
  if (!got) return std::nullopt;
  if (check.look && look_at_pieces(std::string_view(buffer.data(), *got), check) != PieceLook::Whole) return std::nullopt;
  return *got;
}

base::Result<std::vector<FolderEntry>, IoError> list_folder(const std::filesystem::path& folder) {
  // The C++ library's listing goes through a MAX_PATH buffer and gives no attributes; the
  // system's own listing gives each entry's attributes and, for a reparse point, its tag.
  std::wstring pattern = long_form(folder);
  if (pattern.empty()) return base::fail(IoError{std::error_code(static_cast<int>(::GetLastError()), std::system_category())});
  const std::wstring full = pattern;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    // Only the root of an empty drive lists nothing at all, not even "." and "..".
    if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return std::vector<FolderEntry>();
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return base::fail(IoError{std::make_error_code(std::errc::not_a_directory)});
    return base::fail(IoError{std::error_code(static_cast<int>(error), std::system_category())});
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

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(long_form(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
