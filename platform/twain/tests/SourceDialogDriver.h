#pragma once
// Drives the source manager's dialogs as a user does, from inside whatever message loop runs
// while they are up (the caller's own, or the loop of a modal dialog).

#include "platform/ui/win/winuser.h"

#include <functional>
#include <string>

// Runs `script` on the dialog once one shows, from inside whatever loop runs then. A dialog still
// up a few seconds later is cancelled, so that a failing test does not hang.
void WhenDialogShows(const std::function<void(HWND)>& script);

std::u16string Text(HWND item);

// A value for an item of the settings dialog.
struct Entry {
  int item;
  const char16_t* value;
};

// Puts a value into an item of the settings dialog as the user would choose or type it.
void Enter(HWND dialog, const Entry& entry);

// Clicks the button from inside the caller's loop, where a user's click arrives.
void ClickInLoop(HWND button);
