// POSIX implementation: posix_spawnp with both output pipes polled together, so that a child
// filling one pipe while we wait on the other can never deadlock.
#include "process/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

extern char** environ;

namespace process {
namespace {

std::error_code errno_code(int value) { return std::error_code(value, std::generic_category()); }

// A value of -1 marks an end that is not open, so a pipe that was never created can be destroyed
// without closing anything.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() = default;
  Pipe(const Pipe&) = delete;  // owns two descriptors
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  // Resetting the entry keeps the destructor from closing the same number again, which by then may
  // belong to another open file.
  void close_end(int which) {
    if (fds[which] >= 0) ::close(fds[which]);
    fds[which] = -1;
  }
};

// Copies our environment without the names that the command sets, then appends the command's own
// entries, so our variables stay unchanged.
std::vector<std::string> child_environment(const Command& command) {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    // The character after the name must be '=', so setting PATH does not drop PATHEXT=...: there
    // the character at index 4 is 'E'.
    for (const auto& [name, value] : command.env)
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
          entry[name.size()] == '=')
        replaced = true;
    if (!replaced) entries.push_back(std::move(entry));
  }
  for (const auto& [name, value] : command.env) entries.push_back(name + "=" + value);
  return entries;
}

// Looks the program up on the search path the child will see (PATH given in `env` wins).
// Returns an empty text when no executable file of that name is found.
std::string find_program(const Command& command) {
  if (command.program.find('/') != std::string::npos) return command.program;
  std::string search;
  // Kept apart from the text itself because a PATH given as empty counts as given: nothing is then
  // searched, and ours is not used instead.
  bool found_path = false;
  for (const auto& [name, value] : command.env)
    if (name == "PATH") { search = value; found_path = true; }
  if (!found_path) {
    const char* parent = ::getenv("PATH");
    search = parent ? parent : "/usr/local/bin:/usr/bin:/bin";
  }
  size_t begin = 0;
  // For "/a::/b", of size 6, begin takes the values 0, 3, 4 and then 7, which ends the loop. The
  // empty part at 3 is skipped, so it does not stand for the current folder.
  while (begin <= search.size()) {
    size_t end = search.find(':', begin);
    if (end == std::string::npos) end = search.size();
    std::string folder = search.substr(begin, end - begin);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + command.program;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    begin = end + 1;
  }
  return {};
}

}  // namespace

base::Result<Output, std::error_code> run(const Command& command,
                                          const std::function<void(std::string_view)>& on_out) {
  Pipe out, err;
  // Close-on-exec keeps the original descriptors out of the started program. If only the second
  // call fails, the destructor closes the first pipe.
  if (::pipe2(out.fds, O_CLOEXEC) != 0 || ::pipe2(err.fds, O_CLOEXEC) != 0)
    return base::fail(errno_code(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The duplicates at 1 and 2 do not carry the close-on-exec flag, so they stay open in the child
  // as its output streams.
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
  if (!command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());

  std::vector<char*> argv;
  // The program sees its name as the caller wrote it, not the full path found below.
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_entries = child_environment(command);
  std::vector<char*> envp;
  // These pointers refer to the strings in env_entries, so that vector must be complete by now and
  // outlive the spawn call.
  for (auto& entry : env_entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = find_program(command);
  if (program.empty()) {
    posix_spawn_file_actions_destroy(&actions);
    return base::fail(errno_code(ENOENT));
  }
  pid_t pid = 0;
  // The path is already resolved, and this call does no search of its own. It returns the error
  // number directly, so errno is not consulted.
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return base::fail(errno_code(spawned));
  // Our copies of the write ends must go, otherwise the reads below would never see the end of the
  // output, even after the child exits.
  out.close_end(1);
  err.close_end(1);

  Output result;
  pollfd polls[2] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}};
  std::exception_ptr failure;  // what on_out threw; the child is still drained and waited for
  int open_pipes = 2;
  char buffer[1 << 16];
  while (open_pipes > 0) {
    if (::poll(polls, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll ignores negative descriptors, which is how a finished pipe drops out. Any reported
      // event leads to a read, so a hang-up without data shows up as a read of 0 bytes.
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        const std::string_view piece(buffer, static_cast<size_t>(n));
        if (i == 1) {
          result.err.append(piece);
        } else if (!failure) {
          try {
            on_out(piece);
          } catch (...) {
            failure = std::current_exception();
          }
        }
      } else if (n == 0 || errno != EINTR) {
        // End of file and real read errors both retire the pipe; an interrupted read leaves it in
        // place for the next round.
        polls[i].fd = -1;
        --open_pipes;
      }
    }
  }

  int status = 0;
  int waited = 0;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // Rethrown only after the wait, so an exception from the callback leaves no zombie process
  // behind.
  if (failure) std::rethrow_exception(failure);
  if (waited < 0) return base::fail(errno_code(errno));
  // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  // A variable that is set but empty is not null here and comes back as an empty string.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace process
