// Windows implementation: CreateProcessW without a console window, one reader thread per pipe
// so that both are drained together.
#include "process/process.hpp"

#include <windows.h>

#include <thread>

namespace process {
namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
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

void drain(HANDLE pipe, std::string& sink) {
  char buffer[1 << 16];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
}

}  // namespace

base::Result<Output, std::error_code> run(const Command& command) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&out_read, &out_write, &inherit, 0)) return base::fail(last_error());
  if (!::CreatePipe(&err_read, &err_write, &inherit, 0)) return base::fail(last_error());
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr);

  std::wstring line;
  append_quoted(line, widen(command.program));
  for (const auto& arg : command.args) {
    line += L' ';
    append_quoted(line, widen(arg));
  }
  for (const auto& [name, value] : command.env)
    ::SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info{};
  std::wstring cwd = widen(command.cwd);
  BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, cwd.empty() ? nullptr : cwd.c_str(), &startup, &info);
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
  std::thread err_reader([&] { drain(err_read, result.err); });
  drain(out_read, result.out);
  err_reader.join();
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(info.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  ::CloseHandle(info.hProcess);
  ::CloseHandle(info.hThread);
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  return result;
}

}  // namespace process
