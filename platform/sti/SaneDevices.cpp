#include "platform/sti/SaneDevices.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvsti {
namespace {

// Fields and records are parted by the ASCII unit and record separators, which no SANE name or
// description holds.
constexpr char kField = '\x1f';
constexpr char kRecord = '\x1e';
constexpr const char* kFormat = "%d\x1f%v\x1f%m\x1f%t\x1e";

// A listing is small; more than this is not scanimage answering.
constexpr size_t kMaxListing = 1 << 20;
// Backends that look for scanners on the network may take a while; a hung one does not hang us.
constexpr auto kDeadline = std::chrono::seconds(60);

// Runs scanimage and keeps what it writes. False on anything but a clean exit within the deadline.
bool RunScanimage(std::string& output) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"scanimage", "-f", kFormat, nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return false;
  }

  bool complete = false;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd poller { pipeEnds[0], POLLIN, 0 };
    const int ready = ::poll(&poller, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      complete = true;
      break;
    }
    if (output.size() + static_cast<size_t>(n) > kMaxListing) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeEnds[0]);
  if (!complete) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<SaneDevice> ParseSaneListing(const std::string& listing) {
  std::vector<SaneDevice> devices;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find(kRecord, start);
    if (end == std::string::npos) end = listing.size();
    std::vector<std::string> fields;
    size_t from = start;
    for (;;) {
      const size_t at = listing.find(kField, from);
      if (at == std::string::npos || at >= end) {
        fields.push_back(listing.substr(from, end - from));
        break;
      }
      fields.push_back(listing.substr(from, at - from));
      from = at + 1;
    }
    if (fields.size() == 4 && !fields[0].empty()) devices.push_back({fields[0], fields[1], fields[2], fields[3]});
    start = end + 1;
  }
  return devices;
}

bool ListSaneDevices(std::vector<SaneDevice>& devices) {
  std::string listing;
  if (!RunScanimage(listing)) return false;
  devices = ParseSaneListing(listing);
  return true;
}

}  // namespace qvsti
