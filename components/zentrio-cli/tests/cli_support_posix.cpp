// The POSIX side of the test support: a run as a user that permissions bind.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_support.hpp"

namespace cli_test {

Run zentrio_unprivileged(const std::vector<std::string>& args, const RunOptions& options) {
  if (::geteuid() != 0) return zentrio(args, options);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    Run run = zentrio(args, options);
    // The status, the length of standard output, then both streams.
    std::string message =
        std::to_string(run.status) + "\n" + std::to_string(run.out.size()) + "\n" + run.out + run.err;
    for (std::size_t sent = 0; sent < message.size();) {
      ssize_t n = ::write(pipe_fds[1], message.data() + sent, message.size() - sent);
      if (n <= 0) ::_exit(4);
      sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  Run run;
  std::size_t first = message.find('\n');
  std::size_t second = first == std::string::npos ? first : message.find('\n', first + 1);
  if (second == std::string::npos) return run;
  run.status = std::stoi(message.substr(0, first));
  std::size_t out_size = std::stoul(message.substr(first + 1, second - first - 1));
  run.out = message.substr(second + 1, out_size);
  run.err = message.substr(second + 1 + out_size);
  return run;
}

}  // namespace cli_test
