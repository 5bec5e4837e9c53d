/*
 * Drives the dialogs from inside the running message loop: a Qt timer finds the shown dialog and
 * runs a script on it, items are filled by their dialog ids as a user would, and clicks are queued
 * to the loop.
 */
#include "SourceDialogDriver.h"

#include "platform/twain/dialogids.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/win/winctrl.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <memory>

void WhenDialogShows(const std::function<void(HWND)>& script) {
  auto* poll = new QTimer;
  auto waited = std::make_shared<int>(0);
  // Polls every 20 ms and gives up after 150 tries, about three seconds; a dialog that is found
  // gets the script once, then Cancel if it is still up five seconds later.
  QObject::connect(poll, &QTimer::timeout, [=] {
    HWND dialog = ShownDialog();
    if (dialog) {
      poll->stop();
      poll->deleteLater();
      script(dialog);
      QTimer::singleShot(5000, [dialog] {
        if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      });
    } else if (++*waited > 150) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(20);
}

std::u16string Text(HWND item) {
  char16_t text[256] {};
  GetWindowTextW(item, text, 256);
  return text;
}

void Enter(HWND dialog, const Entry& entry) {
  HWND item = GetDlgItem(dialog, entry.item);
  ASSERT_NE(item, nullptr) << entry.item;
  ASSERT_TRUE(IsWindowEnabled(item)) << entry.item;
  if (entry.item == IDC_SET_MODE || entry.item == IDC_SET_DEPTH || entry.item == IDC_SET_SOURCE)
    ASSERT_GE(SendMessageW(item, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.value)), 0)
        << entry.item;
  else
    SetWindowTextW(item, entry.value);
}

void ClickInLoop(HWND button) {
  QTimer::singleShot(0, [button] { ClickControl(button); });
}
