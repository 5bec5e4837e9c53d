#pragma once
#pragma GCC visibility push(default)
// SelectDialog: the source manager's modal dialog that lists the sources and lets the user pick
// one (internal to the source manager). Shown on the UI thread only (SourceDialog::CanShow).

#include "platform/ui/win/winuser.h"

#include <string>
#include <vector>

namespace qvtwain {

inline constexpr int kSelectCancelled = -1;
inline constexpr int kSelectNotShown = -2;

// Shows one line per source with line `current` selected, owned by `owner` when that is a window.
// Answers the index of the source picked, kSelectCancelled, or kSelectNotShown when the dialog
// could not be shown.
int ChooseSource(HWND owner, const std::vector<std::string>& lines, int current);

}  // namespace qvtwain
#pragma GCC visibility pop
