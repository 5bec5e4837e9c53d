#include "foundation/util/DPXReplaceWhole.h"

#include "foundation/util/DPXFolderTree.h"
#include "platform/core/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

// A name of this process's own beside `name` (`tag` and "<pid>-<n>") that `put` makes or moves
// something to; another one while the one tried is taken. The name used; empty on failure.
template <typename Put>
std::string Beside(const std::string& name, const char* tag, Put put) {
  static std::atomic<unsigned> counter { 0 };
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string beside = name + tag + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    if (put(beside)) return beside;
    if (errno != EEXIST) break;
  }
  return std::string();
}

// What a replacement took the entry's name from, now at `name`: the entry the caller found (open
// at `held`) is removed through that descriptor, and only when it is what stands at `name`; a
// link or a file goes as itself (unlinking a name never removes a folder); any other folder, put
// at the entry's name after the replacement began, stays.
void RemoveReplaced(int folder, const std::string& name, int held) {
  const unsigned mode = beneath::ModeAt(folder, name);
  if (mode == 0) return;
  if (!S_ISDIR(mode)) {
    ::unlinkat(folder, name.c_str(), 0);
  } else if (held >= 0 && beneath::StandsAt(folder, name, held)) {
    DPXDeleteHeldFolderTreeAt(folder, name.c_str(), held);
  }
}

// A folder at `name` with all it holds, through a descriptor of its own, or a plain file; anything
// else stays.
void RemoveLeftover(int folder, const std::string& name) {
  const unsigned mode = beneath::ModeAt(folder, name);
  if (S_ISREG(mode)) {
    ::unlinkat(folder, name.c_str(), 0);
  } else if (S_ISDIR(mode)) {
    const beneath::Descriptor held(beneath::OpenFolderAt(folder, name));
    if (held) DPXDeleteHeldFolderTreeAt(folder, name.c_str(), held.Get());
  }
}

bool IsTail(std::string_view tail, const char* allowed) { return !tail.empty() && tail.find_first_not_of(allowed) == std::string_view::npos; }

// What follows ".new-" or ".old-" in a name made here ("<pid>-<n>") or by earlier versions (eight hex
// digits), and nothing else: an entry that somebody named "Tax.old-2024" is no leftover.
bool IsReplacementTag(std::string_view tail) {
  const size_t dash = tail.find('-');
  if (dash != std::string_view::npos) return IsTail(tail.substr(0, dash), "0123456789") && IsTail(tail.substr(dash + 1), "0123456789");
  return tail.size() == 8 && IsTail(tail, "0123456789abcdefABCDEF");
}

bool ExchangeRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

int DPXMakeReplacementFolder(int folder, const std::string& name, std::string& built) {
  built = Beside(name, ".new-", [folder](const std::string& beside) { return ::mkdirat(folder, beside.c_str(), 0777) == 0; });
  if (built.empty()) return -1;
  const int made = beneath::OpenFolderAt(folder, built);
  if (made < 0) {
    ::unlinkat(folder, built.c_str(), AT_REMOVEDIR);
    built.clear();
  }
  return made;
}

BOOL DPXReplaceWholeAt(int folder, const std::string& built, int builtHeld, const std::string& name, int held) {
  // One step where the file system offers it: the copy and what stood at the name change places.
  if (::renameat2(folder, built.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
    RemoveReplaced(folder, built, held);
    ::fsync(folder);
    return TRUE;
  }
  // Otherwise what stands there steps aside first, so that it can come back if the copy cannot
  // take its place; a process killed in between leaves it for DPXRecoverReplacement.
  std::string aside;
  bool failed = false;
  if (ExchangeRefused(errno)) {
    aside = Beside(name, ".old-", [&](const std::string& beside) { return beneath::RenameNoReplaceAt(folder, name, folder, beside); });
    failed = aside.empty() && errno != ENOENT;
  } else {
    failed = errno != ENOENT;
  }
  if (!failed && !beneath::RenameNoReplaceAt(folder, built, folder, name)) {
    const int failure = errno;
    if (!aside.empty()) beneath::RenameNoReplaceAt(folder, aside, folder, name);
    errno = failure;
    failed = true;
  }
  if (failed) {
    const int failure = errno;
    DPXDeleteHeldFolderTreeAt(folder, built.c_str(), builtHeld);
    errno = failure;
    return FALSE;
  }
  if (!aside.empty()) RemoveReplaced(folder, aside, held);
  ::fsync(folder);
  return TRUE;
}

DPXReplacementLeftover DPXReplacementLeftoverOf(const std::string& name, std::string& entry) {
  for (const auto& [tag, kind] : { std::pair { ".new-", DPXReplacementLeftover::copy }, std::pair { ".old-", DPXReplacementLeftover::aside } }) {
    const size_t at = name.rfind(tag);
    if (at == std::string::npos || at == 0 || !IsReplacementTag(std::string_view(name).substr(at + 5))) continue;
    entry = name.substr(0, at);
    return kind;
  }
  // ".<entry>.<digits>.<digits>" and a suffix.
  if (name.size() < 6 || name.front() != '.') return DPXReplacementLeftover::none;
  DPXReplacementLeftover kind = DPXReplacementLeftover::none;
  if (name.ends_with(".tmp")) kind = DPXReplacementLeftover::temporary;
  if (name.ends_with(".new")) kind = DPXReplacementLeftover::copy;
  if (name.ends_with(".old")) kind = DPXReplacementLeftover::aside;
  if (kind == DPXReplacementLeftover::none) return kind;
  std::string_view rest = std::string_view(name).substr(1, name.size() - 5);
  for (int number = 0; number < 2; ++number) {
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || !IsTail(rest.substr(dot + 1), "0123456789")) return DPXReplacementLeftover::none;
    rest = rest.substr(0, dot);
  }
  if (rest.empty()) return DPXReplacementLeftover::none;
  entry = std::string(rest);
  return kind;
}

BOOL DPXFindReplacementLeftovers(int folder, DPXStoreFolder kind, std::map<std::string, std::vector<std::string>>& leftovers) {
  leftovers.clear();
  return DPXWalkStoreFolder(folder, kind, [&](const char* name, unsigned char) {
    std::string entry;
    if (DPXReplacementLeftoverOf(name, entry) != DPXReplacementLeftover::none) leftovers[entry].emplace_back(name);
    return true;
  });
}

void DPXRecoverReplacement(int folder, const std::string& entry, const std::vector<std::string>& leftovers) {
  // With nothing at the entry's name a save died between its two renames: the entry it moved
  // aside is whole, the copy it built may not be. Of several asides the one moved last goes back.
  std::string restored;
  if (beneath::ModeAt(folder, entry) == 0) {
    struct timespec latest {};
    for (const std::string& name : leftovers) {
      std::string of;
      struct stat st;
      if (DPXReplacementLeftoverOf(name, of) != DPXReplacementLeftover::aside ||
          ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
        continue;
      if (restored.empty() || st.st_ctim.tv_sec > latest.tv_sec ||
          (st.st_ctim.tv_sec == latest.tv_sec && st.st_ctim.tv_nsec > latest.tv_nsec)) {
        restored = name;
        latest = st.st_ctim;
      }
    }
    if (!restored.empty() && !beneath::RenameNoReplaceAt(folder, restored, folder, entry)) restored.clear();
    if (!restored.empty()) ::fsync(folder);
  }
  // Asides go only once the entry stands again: without it they are all that is left of it.
  const bool entryThere = beneath::ModeAt(folder, entry) != 0;
  for (const std::string& name : leftovers) {
    std::string of;
    const DPXReplacementLeftover kind = DPXReplacementLeftoverOf(name, of);
    if (name == restored || (kind == DPXReplacementLeftover::aside && !entryThere)) continue;
    if (kind == DPXReplacementLeftover::temporary) {
      beneath::RemoveFileAt(folder, name);
    } else {
      RemoveLeftover(folder, name);
    }
  }
}

BOOL DPXRecoverReplacements(int folder, DPXStoreFolder kind) {
  std::map<std::string, std::vector<std::string>> leftovers;
  if (!DPXFindReplacementLeftovers(folder, kind, leftovers)) return FALSE;
  for (const auto& [entry, names] : leftovers) DPXRecoverReplacement(folder, entry, names);
  return TRUE;
}
