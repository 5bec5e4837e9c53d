// Opening a screen layout of the shared store read-only, as listing its display name does: the
// layout's folder copied to a working copy, its profile read, the copy removed. The layout holds
// a chain of folders 100, 400 and 1,600 deep with a small file at each level, so the time per
// level shows whether opening grows with the depth alone. Against `cp -r` and `rm -r` of the same
// folder: whole processes taking turns (this program opens the layout in a process of its own,
// started as itself with --open), medians of five rounds, wall and processor time. Other depths
// may be given as arguments.

#include "bench/BenchTiming.h"
#include "framework/layouts/CQVSCLItem.h"
#include "framework/layouts/CQVSCLManager.h"
#include "platform/core/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kLayout = u"Deep";
constexpr int kRounds = 5;

// Lists the store and reads the display name of its one layout; the exit status says whether
// that worked.
int OpenLayout(const char* root) {
  CQVSCLManager store;
  store.SetRootDir(PathFromNative(root));
  if (store.IDList_Refresh() != 1) return 1;
  CString name;
  if (!store.IDList_GetDisplayName(0, name)) return 1;
  std::printf("%s\n", name.ToUtf8().c_str());
  return 0;
}

// A store under `root` with one layout: a display name, and below it `depth` folders in a chain,
// each holding a file of 300 bytes (about what a dock state holds).
bool MakeStore(const std::string& root, size_t depth) {
  std::filesystem::create_directories(root);
  CQVSCLManager store;
  store.SetRootDir(PathFromNative(root));
  CQVSCLItem item;
  if (!store.Create(kLayout) || !store.Open(kLayout, &item, FALSE)) return false;
  const BOOL named = item.Set(u"SCL.DisplayName", u"A deep layout");
  if (!store.Close(kLayout, &item) || !named) return false;
  const std::string state(300, 's');
  int at = ::open((root + "/Deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t level = 0; at >= 0 && level < depth; ++level) {
    ::mkdirat(at, "d", 0777);
    const int below = ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int file = below >= 0 ? ::openat(below, "state", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    const bool written = file >= 0 && ::write(file, state.data(), state.size()) == static_cast<ssize_t>(state.size());
    if (file >= 0) ::close(file);
    ::close(at);
    at = written ? below : -1;
    if (!written && below >= 0) ::close(below);
  }
  if (at < 0) return false;
  ::close(at);
  return true;
}

struct Figures {
  std::vector<double> wall, cpu;
  void Add(const ProcessCost& cost) {
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
  }
  bool Failed() const { return std::find(wall.begin(), wall.end(), -1.0) != wall.end(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return OpenLayout(argv[2]);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-layout-bench-" + std::to_string(::getpid()));
  std::printf("load %s\n", MachineLoad().c_str());
  std::printf("%6s  %22s  %14s  %22s  %7s\n", "depth", "open: wall / cpu ms", "wall us/level", "cp -r, rm -r: wall / cpu", "ratio");
  std::vector<size_t> depths {100, 400, 1600};
  if (argc > 1) depths.clear();
  for (int i = 1; i < argc; ++i) depths.push_back(std::strtoul(argv[i], nullptr, 10));
  for (const size_t depth : depths) {
    const std::string root = (dir / ("store" + std::to_string(depth))).string();
    if (!MakeStore(root, depth)) {
      std::printf("%6zu  could not make the layout\n", depth);
      continue;
    }
    const std::string copy = (dir / "copy").string();
    const std::string open = "'" + self + "' --open '" + root + "' >/dev/null";
    const std::string peer = "cp -r '" + root + "/Deep' '" + copy + "' && cat '" + copy + "/profile' >/dev/null && rm -r '" + copy + "'";
    Figures ours, theirs;
    std::string output;
    for (int round = 0; round < kRounds; ++round) {
      ours.Add(RunProcess(open, output));
      theirs.Add(RunProcess(peer, output));
    }
    if (ours.Failed() || theirs.Failed()) {
      std::printf("%6zu  %s failed\n", depth, ours.Failed() ? "opening" : "the copy");
      continue;
    }
    const double wall = Median(ours.wall), peerWall = Median(theirs.wall);
    std::printf("%6zu  %10.1f / %9.1f  %14.1f  %10.1f / %9.1f  %7.2f\n", depth, wall * 1e3, Median(ours.cpu) * 1e3,
                wall * 1e6 / static_cast<double>(depth), peerWall * 1e3, Median(theirs.cpu) * 1e3, peerWall / wall);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
