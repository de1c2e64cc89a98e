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
#include <thread>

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

base::Result<Output, std::error_code> run(const Command& command,
                                          const std::function<void(std::string_view)>& on_out) {
  const std::wstring program = find_program(command);
  if (program.empty()) return base::fail(std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()));

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0)) return base::fail(last_error());
  if (!::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    std::error_code error = last_error();
    ::CloseHandle(out_read);
    ::CloseHandle(out_write);
    return base::fail(error);
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr);

  std::wstring line;
  append_quoted(line, program);
  for (const auto& arg : command.args) {
    line += L' ';
    append_quoted(line, widen(arg));
  }
  std::wstring environment = environment_block(command);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info{};
  std::wstring cwd = widen(command.cwd);
  BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                  cwd.empty() ? nullptr : cwd.c_str(), &startup, &info);
  std::error_code start_error = started ? std::error_code() : last_error();
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  if (null_in != INVALID_HANDLE_VALUE) ::CloseHandle(null_in);
  if (!started) {
    ::CloseHandle(out_read);
    ::CloseHandle(err_read);
    return base::fail(start_error);
  }
  Output result;
  std::exception_ptr failure, err_failure;
  auto keep_err = [&result](std::string_view piece) { result.err.append(piece); };
  std::thread err_reader([&] { drain(err_read, keep_err, err_failure); });
  drain(out_read, on_out, failure);
  err_reader.join();
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(info.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  ::CloseHandle(info.hProcess);
  ::CloseHandle(info.hThread);
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  if (failure) std::rethrow_exception(failure);
  if (err_failure) std::rethrow_exception(err_failure);
  return result;
}

std::optional<std::string> environment_variable(const std::string& name) {
  auto value = our_variable(widen(name).c_str());
  if (!value) return std::nullopt;
  return narrow(*value);
}

}  // namespace process
