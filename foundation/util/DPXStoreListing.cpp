#include "foundation/util/DPXStoreListing.h"

#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace {

// What real stores hold, with room to spare: thousands of users, jobs, page setups and IDs, and
// hundreds of thousands of documents in a batch.
constexpr size_t DefaultMost(DPXStoreFolder kind) {
  switch (kind) {
  case DPXStoreFolder::userFolder: return 10000;
  case DPXStoreFolder::documents: return 1000000;
  default: return 100000;
  }
}

// Bounds set by tests; 0 leaves a kind its default.
std::array<std::atomic<size_t>, static_cast<size_t>(DPXStoreFolder::images) + 1> g_set {};

struct Refusal {
  bool refused { false };
  CString folder;
  size_t most { 0 };
};
thread_local Refusal t_refusal;

// The folder's path as the system finds it open, for saying which folder was refused.
CString FolderPath(int folder) {
  const std::string link = beneath::PathThrough(folder, "");
  std::string path(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
  path.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return PathFromNative(path);
}

BOOL Bounded(int folder, DPXStoreFolder kind, bool listed) {
  if (listed) return TRUE;
  if (errno == E2BIG) {
    t_refusal = Refusal { true, FolderPath(folder), DPXMostStoreNames(kind) };
    errno = E2BIG;
  }
  return FALSE;
}

}  // namespace

size_t DPXMostStoreNames(DPXStoreFolder kind) {
  const size_t set = g_set[static_cast<size_t>(kind)].load();
  return set ? set : DefaultMost(kind);
}

BOOL DPXListStoreFolder(int folder, DPXStoreFolder kind, std::vector<std::string>& names, bool keepLinks) {
  return Bounded(folder, kind, beneath::List(folder, names, keepLinks, DPXMostStoreNames(kind)));
}

BOOL DPXWalkStoreFolder(int folder, DPXStoreFolder kind, const std::function<bool(const char* name, unsigned char type)>& visit) {
  return Bounded(folder, kind, beneath::ForEachName(folder, DPXMostStoreNames(kind), visit));
}

BOOL DPXGetListingRefusal(CString& folder, size_t& most) {
  folder = t_refusal.folder;
  most = t_refusal.most;
  return t_refusal.refused;
}

void DPXClearListingRefusal() { t_refusal = Refusal {}; }

size_t DPXSetMostStoreNames(DPXStoreFolder kind, size_t most) {
  const size_t was = DPXMostStoreNames(kind);
  g_set[static_cast<size_t>(kind)].store(most == DefaultMost(kind) ? 0 : most);
  return was;
}
