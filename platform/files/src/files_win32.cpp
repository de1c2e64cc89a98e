// Windows implementation of whole-file writing: a temporary file put in place with
// ReplaceFileW, or an in-place write where a replacement would lose something, which first
// makes room for the new text and keeps the old to put back; the version of a file; and the
// lock of a load-change-save, LockFileEx on a lock file beside the file.
// Paths are UTF-8 inside zentrio and are widened before they reach the system. Failures carry
// the system's own error code, so each is shown with its own message.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <chrono>
#include <filesystem>

#include "files/files.hpp"
#include "files_win32_internal.hpp"
#include "path_win32_internal.hpp"
#include "names_internal.hpp"

namespace files {
namespace {

std::filesystem::path widen(const std::string& path) { return native_path(path); }

IoError last_error() {
  return IoError{std::error_code(static_cast<int>(::GetLastError()), std::system_category())};
}

bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// ".{name}.tmp-{process}-{counter}-{clock}-{attempt}" beside the target: unique among
// processes, among the saves of one process and across runs.
std::filesystem::path temporary_name(const std::filesystem::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::wstring suffix = L".tmp";
  for (unsigned long long part : {static_cast<unsigned long long>(::GetCurrentProcessId()),
                                  static_cast<unsigned long long>(counter++), ticks % 1000000,
                                  static_cast<unsigned long long>(attempt)}) {
    suffix += L'-';
    suffix += std::to_wstring(part);
  }
  const std::wstring name = detail::name_beside<wchar_t>(target.filename().native(), suffix);
  return target.parent_path() / name;
}

// The number of names of an existing file; 1 when it cannot be learned.
DWORD link_count(const std::filesystem::path& target) {
  HANDLE handle = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD links = ::GetFileInformationByHandle(handle, &info) != 0 ? info.nNumberOfLinks : 1;
  ::CloseHandle(handle);
  return links;
}

// The file a symbolic link at `path` points to, or `path` itself.
base::Result<std::filesystem::path, IoError> resolve_link(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  auto link = std::filesystem::read_symlink(path, ec);
  if (ec) return base::fail(IoError{ec});
  return link.is_absolute() ? link : path.parent_path() / link;
}

std::uint64_t ticks_of(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The version of the open file; none when the system does not say.
std::optional<FileVersion> version_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandle(handle, &info) == 0 ||
      ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0)
    return std::nullopt;
  // Times in 100 ns since 1601; only their equality counts.
  return FileVersion{info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                     (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                     ticks_of(info.ftLastWriteTime) * 100, static_cast<std::uint64_t>(basic.ChangeTime.QuadPart) * 100};
}

base::Result<std::optional<FileVersion>, IoError> version_at(const std::filesystem::path& target) {
  HANDLE handle = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::optional<FileVersion>();
    return base::fail(IoError{std::error_code(static_cast<int>(error), std::system_category())});
  }
  std::optional<FileVersion> version = version_of(handle);
  IoError error = last_error();
  ::CloseHandle(handle);
  if (!version) return base::fail(error);
  return version;
}

bool changed_since(const std::filesystem::path& target, const std::optional<FileVersion>& seen) {
  auto now = version_at(target);
  return !now || *now != seen;
}

bool write_at(HANDLE handle, std::uint64_t offset, std::string_view bytes) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0 && write_all(handle, bytes);
}

bool end_at(HANDLE handle, std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(handle) != 0;
}

// Writes over the file itself, so its owner, access list and other names stay. The file is
// first made as long as the new text, so a full disk fails before the first byte changes, and
// the old text (when the file can be read) is put back should a write fail all the same. Only
// a kill halfway leaves it cut.
base::Result<void, IoError> write_in_place(const std::filesystem::path& target, std::string_view bytes,
                                           const std::optional<FileVersion>* seen) {
  HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
    handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return base::fail(last_error());
  auto fail_with = [&](IoError error) -> base::Result<void, IoError> {
    ::CloseHandle(handle);
    return base::fail(error);
  };
  if (seen && version_of(handle) != *seen) return fail_with(IoError{changed_meanwhile()});
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(handle, &size) == 0) return fail_with(last_error());
  const auto old_size = static_cast<std::uint64_t>(size.QuadPart);
  std::optional<std::string> old;
  if (old_size < (std::uint64_t{1} << 31)) {
    std::string bytes_read(static_cast<std::size_t>(old_size), '\0');
    DWORD got = 0;
    if (::ReadFile(handle, bytes_read.data(), static_cast<DWORD>(bytes_read.size()), &got, nullptr) != 0 &&
        got == bytes_read.size())
      old = std::move(bytes_read);
  }
  if (bytes.size() > old_size && !end_at(handle, bytes.size())) {
    IoError error = last_error();
    (void)end_at(handle, old_size);
    return fail_with(error);
  }
  if (!write_at(handle, 0, bytes) || !end_at(handle, bytes.size()) || ::FlushFileBuffers(handle) == 0) {
    IoError error = last_error();
    if (old) {
      (void)write_at(handle, 0, *old);
      (void)end_at(handle, old_size);
      (void)::FlushFileBuffers(handle);
    }
    return fail_with(error);
  }
  ::CloseHandle(handle);
  return {};
}

}  // namespace

namespace {

// ReplaceFileW has failed with `error`. Where it got as far as removing or renaming the target
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT and _2, or the target is gone for another reason), the
// temporary file holds the only copy of the content: it is moved into place, and stays where
// it is when that fails too. Only while the target still exists is the temporary file deleted
// and the target written in place.
base::Result<void, IoError> finish_failed_replace(const std::filesystem::path& target, const std::filesystem::path& temp,
                                                  std::string_view bytes, const std::optional<FileVersion>* seen,
                                                  DWORD error) {
  const bool target_gone = error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
                           ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES;
  if (target_gone) {
    if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return {};
    return base::fail(last_error());
  }
  ::DeleteFileW(temp.c_str());
  return write_in_place(target, bytes, seen);
}

base::Result<void, IoError> write_target(const std::string& path, std::string_view bytes, NewFile new_file,
                                         const std::optional<FileVersion>* seen,
                                         detail::ReplaceFileCall replace_file = ::ReplaceFileW) {
  // A new file takes the inherited access list of its folder; under the user's profile only
  // the user may read it, which is what NewFile::OwnerOnly asks for.
  (void)new_file;
  auto resolved = resolve_link(widen(path));
  if (!resolved) return base::fail(resolved.error());
  const std::filesystem::path target = *resolved;
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (seen && changed_since(target, *seen)) return base::fail(IoError{changed_meanwhile()});
  if (exists) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return base::fail(IoError{std::make_error_code(std::errc::is_a_directory)});
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
      return base::fail(IoError{std::make_error_code(std::errc::permission_denied)});
    if (link_count(target) > 1) return write_in_place(target, bytes, seen);
  }

  // A fresh name each time: one left behind by a crash never blocks a later save.
  std::filesystem::path temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp = temporary_name(target, attempt);
    handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    // A folder the user may not write: the file itself may still be written.
    if (exists && error == ERROR_ACCESS_DENIED) return write_in_place(target, bytes, seen);
    return base::fail(IoError{std::error_code(static_cast<int>(error), std::system_category())});
  }
  if (handle == INVALID_HANDLE_VALUE)
    return base::fail(IoError{std::error_code(ERROR_FILE_EXISTS, std::system_category())});
  bool ok = write_all(handle, bytes) && ::FlushFileBuffers(handle) != 0;
  IoError error = last_error();
  ::CloseHandle(handle);
  if (ok && seen && changed_since(target, *seen)) {
    ::DeleteFileW(temp.c_str());
    return base::fail(IoError{changed_meanwhile()});
  }
  if (ok) {
    // ReplaceFileW keeps the target's owner, access list and attributes.
    if (exists) {
      if (replace_file(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0)
        return {};
      return finish_failed_replace(target, temp, bytes, seen, ::GetLastError());
    }
    if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0) return {};
    error = last_error();
    ::DeleteFileW(temp.c_str());
    // A file that another writer made meanwhile is not replaced.
    if (seen && error.code.value() == ERROR_ALREADY_EXISTS) return base::fail(IoError{changed_meanwhile()});
    return base::fail(error);
  }
  ::DeleteFileW(temp.c_str());
  return base::fail(error);
}

}  // namespace

base::Result<void, IoError> write_file(const std::string& path, std::string_view bytes, NewFile new_file) {
  return write_target(path, bytes, new_file, nullptr);
}

base::Result<void, IoError> detail::write_file_with(const std::string& path, std::string_view bytes, NewFile new_file,
                                                    ReplaceFileCall replace_file) {
  return write_target(path, bytes, new_file, nullptr, replace_file);
}

base::Result<void, IoError> write_file_unchanged(const std::string& path, std::string_view bytes,
                                                 NewFile new_file, const std::optional<FileVersion>& seen) {
  return write_target(path, bytes, new_file, &seen);
}

base::Result<std::optional<FileVersion>, IoError> file_version(const std::string& path) {
  return version_at(widen(path));
}

void FileLock::release() noexcept {
  if (handle_ != no_handle) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = no_handle;
}

base::Result<FileLock, IoError> lock_file(const std::string& path, LockMode mode) {
  auto resolved = resolve_link(widen(path));
  if (!resolved) return base::fail(resolved.error());
  const std::filesystem::path target = *resolved;
  // The file itself is replaced on every save; the lock file beside it stays.
  const auto lock_name = target.parent_path() / detail::name_beside<wchar_t>(target.filename().native(), L".lock");
  HANDLE handle = ::CreateFileW(lock_name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
    handle = ::CreateFileW(lock_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // No folder yet, or one where no lock file can be made: nothing is held.
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED)
      return FileLock();
    return base::fail(IoError{std::error_code(static_cast<int>(error), std::system_category())});
  }
  OVERLAPPED whole{};
  const DWORD flags = mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (::LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
    IoError error = last_error();
    ::CloseHandle(handle);
    return base::fail(error);
  }
  return FileLock(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace files
