// Windows implementation: CreateProcessW without a console window, one reader thread per pipe
// so that both are drained together.
//
// The program is looked up here, on PATH only, and CreateProcessW gets its full path. Left to
// itself CreateProcessW would search the program's own folder and the current folder first, so
// a git.exe planted in a workspace would run. The child's variables go into an environment
// block of its own; ours are never changed.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <exception>
#include <memory>
#include <thread>

#include "process_internal.hpp"

#include "process/process.hpp"

namespace process {
namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                   nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

std::optional<std::wstring> our_variable(const wchar_t* name) {
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(size, L'\0');
  DWORD got = ::GetEnvironmentVariableW(name, value.data(), size);
  value.resize(got < size ? got : 0);
  return value;
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// Splits a ";" list, dropping empty parts and the quotes that may surround a folder.
std::vector<std::wstring> split_list(const std::wstring& list) {
  std::vector<std::wstring> parts;
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t end = list.find(L';', begin);
    if (end == std::wstring::npos) end = list.size();
    std::wstring part = list.substr(begin, end - begin);
    part.erase(std::remove(part.begin(), part.end(), L'"'), part.end());
    if (!part.empty()) parts.push_back(std::move(part));
    begin = end + 1;
  }
  return parts;
}

bool is_file(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_absolute_folder(const std::wstring& folder) {
  return (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
         folder.starts_with(L"\\\\") || folder.starts_with(L"//");
}

// The extensions tried after a bare name: PATHEXT in its order, without the batch files, which
// CreateProcessW would hand to cmd.exe with its own, different rules for quoting arguments.
std::vector<std::wstring> program_extensions(const Command& command) {
  std::optional<std::wstring> pathext;
  for (const auto& [name, value] : command.env)
    if (upper(widen(name)) == L"PATHEXT") pathext = widen(value);
  if (!pathext) pathext = our_variable(L"PATHEXT");
  std::vector<std::wstring> extensions;
  for (std::wstring& ext : split_list(pathext && !pathext->empty() ? *pathext : L".COM;.EXE;.BAT;.CMD")) {
    std::wstring key = upper(ext);
    if (key != L".BAT" && key != L".CMD") extensions.push_back(std::move(ext));
  }
  return extensions;
}

// The full path of `candidate` as given or with one of the extensions; empty when none exists.
std::wstring existing_program(const std::wstring& candidate, const std::vector<std::wstring>& extensions) {
  size_t name_start = candidate.find_last_of(L"\\/") + 1;
  bool has_extension = candidate.find(L'.', name_start) != std::wstring::npos;
  if (has_extension && is_file(candidate)) return candidate;
  for (const std::wstring& ext : extensions)
    if (is_file(candidate + ext)) return candidate + ext;
  return {};
}

// Looks the program up on the search path the child will see (PATH given in `env` wins),
// absolute folders only: neither the current folder nor our own folder is ever searched.
// A program named with a folder is taken as it is. Returns an empty text when nothing is found.
std::wstring find_program(const Command& command) {
  const std::wstring program = widen(command.program);
  const auto extensions = program_extensions(command);
  if (program.find_first_of(L"\\/:") != std::wstring::npos) return existing_program(program, extensions);
  std::optional<std::wstring> search;
  for (const auto& [name, value] : command.env)
    if (upper(widen(name)) == L"PATH") search = widen(value);
  if (!search) search = our_variable(L"PATH");
  if (!search) return {};
  for (std::wstring& folder : split_list(*search)) {
    if (!is_absolute_folder(folder)) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    if (std::wstring found = existing_program(folder + program, extensions); !found.empty()) return found;
  }
  return {};
}

// Our environment with the command's variables set or replaced (names compare without case, as
// Windows does), sorted by name as CreateProcessW expects, each entry ended by a NUL and the
// block by one more.
std::wstring environment_block(const Command& command) {
  std::vector<std::wstring> entries;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) entries.emplace_back(entry);
    ::FreeEnvironmentStringsW(strings);
  }
  // "=C:=C:\dir" entries keep the current folder of each drive; their names start with "=".
  auto name_of = [](const std::wstring& entry) { return upper(entry.substr(0, entry.find(L'=', 1))); };
  for (const auto& [name, value] : command.env) {
    const std::wstring key = upper(widen(name));
    std::erase_if(entries, [&](const std::wstring& entry) { return name_of(entry) == key; });
    entries.push_back(widen(name) + L"=" + widen(value));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const std::wstring& a, const std::wstring& b) { return name_of(a) < name_of(b); });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Quotes one argument by the rules CommandLineToArgvW undoes.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') { ++slashes; continue; }
    if (c == L'"') line.append(slashes * 2 + 1, L'\\');
    else line.append(slashes, L'\\');
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, L'\\');
  line += L'"';
}

std::error_code last_error() {
  return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// A handle that is closed when it goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;  // owns a system handle
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void close() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The list of handles a child inherits, and nothing else: CreateProcessW would otherwise hand
// every inheritable handle of ours to it, the pipes of the other children we start at the same
// time among them, and hold their output open until this child ends.
class InheritedHandles {
 public:
  InheritedHandles(const InheritedHandles&) = delete;  // the attribute list points into itself
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles() {
    if (ready_) ::DeleteProcThreadAttributeList(list());
  }

  static base::Result<std::unique_ptr<InheritedHandles>, std::error_code> make(std::vector<HANDLE> handles) {
    std::unique_ptr<InheritedHandles> made(new InheritedHandles(std::move(handles)));
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    made->storage_.resize(size);
    if (!::InitializeProcThreadAttributeList(made->list(), 1, 0, &size)) return base::fail(last_error());
    made->ready_ = true;
    if (!::UpdateProcThreadAttribute(made->list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, made->handles_.data(),
                                     made->handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      return base::fail(last_error());
    return made;
  }

  LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

 private:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  bool ready_ = false;
};

// Makes a pipe whose write end alone the child may inherit.
std::optional<std::error_code> make_pipe(Handle& read, Handle& write) {
  if (!::CreatePipe(read.out(), write.out(), nullptr, 0)) return last_error();
  if (!::SetHandleInformation(write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return last_error();
  return std::nullopt;
}

// Reads the pipe to its end, handing each piece to `sink`; once `sink` has thrown the rest is
// read and dropped, and the exception is kept in `failure`.
template <class Sink>
void drain(HANDLE pipe, Sink&& sink, std::exception_ptr& failure) {
  char buffer[1 << 16];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    if (failure) continue;
    try {
      sink(std::string_view(buffer, n));
    } catch (...) {
      failure = std::current_exception();
    }
  }
}

}  // namespace

namespace detail {

base::Result<Output, std::error_code> run_with(const Command& command,
                                               const std::function<void(std::string_view)>& on_out,
                                               const ThreadStart& start_thread) {
  const std::wstring program = find_program(command);
  if (program.empty()) return base::fail(std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()));

  Handle out_read, out_write, err_read, err_write;
  if (auto error = make_pipe(out_read, out_write)) return base::fail(*error);
  if (auto error = make_pipe(err_read, err_write)) return base::fail(*error);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle null_in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr));
  if (!null_in.valid()) return base::fail(last_error());
  auto inherited = InheritedHandles::make({null_in.get(), out_write.get(), err_write.get()});
  if (!inherited) return base::fail(inherited.error());

  std::wstring line;
  append_quoted(line, program);
  for (const auto& arg : command.args) {
    line += L' ';
    append_quoted(line, widen(arg));
  }
  std::wstring environment = environment_block(command);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = (*inherited)->list();
  PROCESS_INFORMATION info{};
  std::wstring cwd = widen(command.cwd);
  BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                                  environment.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup.StartupInfo,
                                  &info);
  if (!started) return base::fail(last_error());
  Handle child(info.hProcess);
  Handle child_thread(info.hThread);
  // Our copies of the child's ends go, so that its output ends when it does.
  out_write.close();
  err_write.close();
  null_in.close();

  Output result;
  std::exception_ptr failure, err_failure;
  auto keep_err = [&result](std::string_view piece) { result.err.append(piece); };
  std::thread err_reader;
  try {
    err_reader = start_thread([&] { drain(err_read.get(), keep_err, err_failure); });
  } catch (const std::system_error& error) {
    // Without a second reader the child could fill one pipe while we wait on the other.
    ::TerminateProcess(child.get(), 1);
    ::WaitForSingleObject(child.get(), INFINITE);
    return base::fail(error.code());
  }
  drain(out_read.get(), on_out, failure);
  err_reader.join();
  ::WaitForSingleObject(child.get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.get(), &code);
  result.exit_code = static_cast<int>(code);
  if (failure) std::rethrow_exception(failure);
  if (err_failure) std::rethrow_exception(err_failure);
  return result;
}

}  // namespace detail

base::Result<Output, std::error_code> run(const Command& command,
                                          const std::function<void(std::string_view)>& on_out) {
  return detail::run_with(command, on_out, [](std::function<void()> work) { return std::thread(std::move(work)); });
}

std::optional<std::string> environment_variable(const std::string& name) {
  auto value = our_variable(widen(name).c_str());
  if (!value) return std::nullopt;
  return narrow(*value);
}

}  // namespace process
