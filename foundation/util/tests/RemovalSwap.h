#pragma once
// A neighbour's swap at the moment a tree's removal begins, after its caller checked what stands
// at the name: through the folder trees' seam, the first removal of a name that starts with
// `prefix` finds the folder there renamed to `elsewhere` and the folder `other` (both beside it)
// put at its name.

#include "foundation/util/DPXFolderTree.h"

#include <fcntl.h>
#include <stdio.h>

#include <string>

class RemovalSwap {
public:
  RemovalSwap(std::string prefix, std::string elsewhere, std::string other) {
    s_state = { std::move(prefix), std::move(elsewhere), std::move(other), {} };
    g_treeRemovalHook = Swap;
  }
  ~RemovalSwap() { g_treeRemovalHook = nullptr; }
  RemovalSwap(const RemovalSwap&) = delete;
  RemovalSwap& operator=(const RemovalSwap&) = delete;

  // The name the other folder now stands at; empty while no swap was made.
  const std::string& At() const { return s_state.at; }

private:
  struct State {
    std::string prefix, elsewhere, other, at;
  };
  static void Swap(int folder, const char* name, bool emptied) {
    if (emptied || !s_state.at.empty() || !std::string(name).starts_with(s_state.prefix)) return;
    if (::renameat(folder, name, folder, s_state.elsewhere.c_str()) == 0 && ::renameat(folder, s_state.other.c_str(), folder, name) == 0)
      s_state.at = name;
  }
  static inline State s_state;
};
