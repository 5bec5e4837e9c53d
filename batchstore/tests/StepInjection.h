#pragma once
// Failures injected into the steps of a batch's changes: a step fails, or everything stops at it
// as if the process had died, before or after the step ran.

#include "batchstore/CQVBDEJournal.h"

struct Injection {
  int step { -1 };
  bool after { false };
  int action { 0 };  // as the hook answers: 1 fail, 2 stop as if the process died
  int calls { 0 };   // steps begun
};
inline Injection g_injection;

inline int Inject(int step, bool after) {
  if (!after) ++g_injection.calls;
  return step == g_injection.step && after == g_injection.after ? g_injection.action : 0;
}

class HookScope {
public:
  HookScope() { CQVBDEJournal::s_hook = Inject; }
  ~HookScope() { CQVBDEJournal::s_hook = nullptr; }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
};
