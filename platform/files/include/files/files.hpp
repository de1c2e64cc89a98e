// Whole-file reading, bounded in size and by the kind of file, and whole-file writing that keeps
// the file itself: its permissions, owner, access list, attributes, links and write
// protection; the version check and the lock of a load-change-save; the time-and-size query of
// the workspace index; and the one crossing between UTF-8 path text and the system's own path
// form. Every failure of reading or writing is an IoError with its error code and text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.hpp"

namespace files {

// The system's own text for an error, as UTF-8 (on Windows in the user's language, from the
// system's wide-character messages, never through the ANSI code page), without the line end
// and full stop the system puts after it.
std::string error_text(const std::error_code& code);

// An operating-system I/O failure; to_string() is the system's own text for it.
struct IoError {
  std::error_code code;
  std::string to_string() const { return error_text(code); }
};

// Who may read a file that write_file has to create.
enum class NewFile : std::uint8_t {
  Shared,     // the system's default for new files (0666 less the umask on POSIX)
  OwnerOnly,  // only its owner (0600 on POSIX): the file holds secrets such as tokens
};

// Which kinds of entry a read takes.
enum class FileKinds : std::uint8_t {
  // Plain files only, opened without waiting on a pipe: for the files a command finds itself,
  // which a planted pipe or device must not hang or flood.
  Plain,
  // Anything but a folder: a pipe or a device is read to its end, within the limit. For the
  // file a user names.
  Any,
};

// The refusals of a bounded read, as the error codes of its IoError.
enum class ReadRefusal : int {
  TooLarge = 1,  // the file holds more bytes than the limit
  NotPlain = 2,  // a pipe, a device or another entry that is not a plain file
};
std::error_code make_error_code(ReadRefusal refusal);

// Reads the whole file at `path` (links followed) as bytes when it holds at most `limit` of
// them. Fails with the system's error (a folder fails too), with ReadRefusal::TooLarge past
// the limit, and with ReadRefusal::NotPlain for an entry that `kinds` leaves out. A plain file
// is read up to the size it has when opened; what reports no size is read on to its end.
base::Result<std::string, IoError> read_file(const std::string& path, std::uintmax_t limit, FileKinds kinds);

// Replaces the content of `path` with `bytes`, writing through symbolic links, and keeps the
// file as its owner left it:
// - a link the system refuses to follow (one planted by another user in a sticky folder that
//   everyone may write) fails with "Permission denied", as opening it would;
// - a target its user may not write fails with "Permission denied" and stays untouched;
// - normally the bytes go to a temporary file in the target's folder, which has the target's
//   owner, access list, extended attributes and attribute flags before any byte goes in, and
//   never more access than the target (`new_file` when there is no target yet), and is renamed
//   over the target: a failure leaves the target as it was;
// - when that would lose something (another hard link, an owner, group, access list or
//   attribute that cannot be given, a folder where no file can be made), the bytes are written
//   over the target in place, after the room for them is reserved: a full disk or a file-size
//   limit fails before the first byte changes, and a later failure puts the old text back.
//   Only a kill halfway leaves such a file partly written.
// On Windows the same holds through ReplaceFileW or an in-place write.
base::Result<void, IoError> write_file(const std::string& path, std::string_view bytes,
                                       NewFile new_file = NewFile::Shared);

// Which file is at a path, and when and how it last changed: equal versions are the same file
// with the same content, as far as the system can tell.
struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t file = 0;  // the file's number on its device
  std::uint64_t size = 0;
  std::uint64_t modified_ns = 0;
  std::uint64_t changed_ns = 0;  // the last change of content or attributes
  bool operator==(const FileVersion&) const = default;
};

// The version of the file at `path`, links followed; none when nothing is there. Fails with
// the system's error otherwise (a link the system refuses to follow included).
base::Result<std::optional<FileVersion>, IoError> file_version(const std::string& path);

// The error of write_file_unchanged for a file that another writer changed meanwhile.
std::error_code changed_meanwhile();

// write_file for a load-change-save: the target is replaced only while it is still at the
// version `seen` (none: still missing), checked just before the replacement; otherwise it
// fails with changed_meanwhile() and the file stays as the other writer left it.
base::Result<void, IoError> write_file_unchanged(const std::string& path, std::string_view bytes,
                                                 NewFile new_file, const std::optional<FileVersion>& seen);

// Whether a lock keeps every other holder out, or only those that take it exclusively.
enum class LockMode : std::uint8_t { Shared, Exclusive };

// A lock that zentrio processes take on one file, held until the object goes.
class FileLock {
 public:
  FileLock() = default;  // holds nothing
  FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = no_handle; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;  // owns a system handle
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
  bool held() const { return handle_ != no_handle; }

 private:
  friend base::Result<FileLock, IoError> lock_file(const std::string& path, LockMode mode);
  static constexpr std::intptr_t no_handle = -1;
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  void release() noexcept;  // gives the lock back, if one is held
  std::intptr_t handle_ = no_handle;
};

// Waits for the lock of the file at `path` (links followed), which every zentrio process takes
// from loading the file to saving it. Since a save replaces the file, the lock lies on what
// stays: on POSIX its folder (or the file itself where the folder cannot be opened, since the
// file is then written in place), on Windows a lock file beside it (".{name}.lock", made when
// missing and left there); a folder still to be made is stood for by the nearest one above
// it. Fails on a link the system refuses to follow, or when the lock cannot be taken.
base::Result<FileLock, IoError> lock_file(const std::string& path, LockMode mode);

// The character between the folders of a list of folders such as PATH.
#ifdef _WIN32
inline constexpr char path_list_separator = ';';
#else
inline constexpr char path_list_separator = ':';
#endif

// The system's form of the UTF-8 path text `utf8`: on Windows widened from UTF-8, never read
// in the ANSI code page; elsewhere the same bytes.
std::filesystem::path native_path(std::string_view utf8);

// The UTF-8 text of a path as the system displays it (its own separators): elsewhere its
// bytes unchanged, on Windows converted from UTF-16, an unpaired surrogate becoming U+FFFD.
std::string path_text(const std::filesystem::path& path);

// What a folder listing tells of an entry, without following it.
enum class EntryKind : std::uint8_t {
  File,    // everything that is neither of the others: plain files, devices, pipes...
  Folder,
  Link,    // on POSIX a symbolic link; on Windows any reparse point whose tag is a name
           // surrogate (symbolic links, junctions, mount points)
};

struct FolderEntry {
  std::filesystem::path name;  // the entry's own name, without the folder
  EntryKind kind;
};

// The entries of the folder at `folder` ("." and ".." left out) in the order the system lists
// them, each kind taken from the listing itself. An entry whose kind cannot be learned is left
// out; a listing that fails part way gives the entries read until then. Fails with the
// system's error when the folder cannot be listed (missing, no access; a file is "Not a
// directory"). On Windows folders of any depth are listed, and a bare drive ("Z:") is its
// current folder: the system gets the long form of the path ("\\?\" and the full path).
base::Result<std::vector<FolderEntry>, IoError> list_folder(const std::filesystem::path& folder);

// True when `path` names a folder, links followed; on Windows a bare drive ("Z:") names its
// current folder, and a path may have any length.
bool is_folder(const std::filesystem::path& path);

// Whether a symbolic link at the path itself is skipped or followed to its target.
enum class Links : std::uint8_t { Skip, Follow };

// The bytes of the plain file at `path` when it holds at most `limit` bytes: read_file with
// FileKinds::Plain, for a caller that passes over what it cannot read. Nothing for a skipped
// link (on Windows any name-surrogate reparse point, junctions included), a folder, a pipe, a
// device or any other kind of entry, a larger file or a failed read. Never waits on a pipe.
std::optional<std::string> read_plain_file(const std::filesystem::path& path, std::uintmax_t limit,
                                           Links links);

// What a look at one piece of a file decides.
enum class PieceLook : std::uint8_t {
  More,   // nothing settled: on to the next piece; after the last one the file is not wanted
  Skip,   // the file is not wanted
  Whole,  // the file is wanted whole
};

// How a reader of many files looks at each of them piece by piece, in a small buffer that
// stays in the processor's cache, before it reads the ones it wants whole: for a search most
// files are settled by one quick pass over their bytes.
struct PieceCheck {
  std::size_t bytes = 0;    // the size of a piece (the last one may be shorter)
  std::size_t overlap = 0;  // each piece but the first starts with this many last bytes of the one before
  std::function<PieceLook(std::string_view piece)> look;  // empty: no look, every file is read whole
};

// read_plain_file into `buffer`, for a caller that reads many files one after another: the
// buffer is grown when a file needs more room, never shrunk, so its storage serves the next
// read too. Returns the number of bytes read (they start the buffer; what lies after them is
// left from earlier reads), or nothing where read_plain_file gives nothing. With a check, the
// file is looked at piece by piece first, and read whole only when a look asks for it; the
// buffer grows beyond a piece only for such a file.
std::optional<std::size_t> read_plain_file_into(const std::filesystem::path& path, std::uintmax_t limit,
                                                Links links, std::string& buffer, const PieceCheck& check = {});

// The decision of `check` on the pieces of bytes read whole (More when it has no look): what a
// read that looks at the file while it reads it decides.
PieceLook look_at_pieces(std::string_view bytes, const PieceCheck& check);

// Gives the calling thread a descriptor table of its own, holding only standard input, output
// and error, so that the files it opens and closes never wait on the lock of the table that
// the other threads share (many threads opening small files spend much of their time there).
// For a thread that uses no descriptor but those and the ones it opens itself: it no longer
// sees the others' descriptors, and holds none of them open (a pipe another thread closes
// ends at once). Does nothing where the system has no such thing or refuses, and in a build
// under ThreadSanitizer.
void use_own_descriptor_table();

// The last modification time and the size of an entry.
struct FileStamp {
  std::uint64_t modified_ns = 0;  // nanoseconds since 1970-01-01 UTC
  std::uint64_t size = 0;         // bytes; what the system reports for a folder
};

// The stamp of `path`, links followed; nothing when it cannot be read or the time lies before
// 1970. Every kind of entry has one, a folder too.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace files

template <>
struct std::is_error_code_enum<files::ReadRefusal> : std::true_type {};
