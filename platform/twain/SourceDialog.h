#pragma once
#pragma GCC visibility push(default)
// SourceDialog: a source's own settings dialog over its SANE device (internal to the source
// manager).
//
// The dialog is modeless: it shows as it is made and stays until the object is deleted. Its items
// come from the device's options (SaneOptions.h): drop-down lists for list constraints, typed
// values within ranges; items of options the device lacks are disabled. When the user accepts
// (Scan in an acquisition, OK when only the settings are wanted), the values shown are checked and
// applied to the device; values the device does not allow keep the dialog up with the reason on
// its status line. The handler then hears IDOK; Cancel, Close, Escape and the close box give it
// IDCANCEL, as it does when the window is destroyed from outside (with its owner, say). The
// handler runs on the UI thread with the lock given to Show held.
//
// Windows are the UI thread's: Show must be called there (CanShow). Deleting the object on another
// thread leaves the window to the UI thread, which destroys it without calling the handler.

#include "platform/ui/win/winuser.h"

#include <sane/sane.h>

struct DialogTemplate;

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qvtwain {

class SourceDialog {
public:
  enum class Kind { Acquire, SettingsOnly };
  using Handler = std::function<void(int command)>;

  // Whether a dialog can be shown from the calling thread: a Qt application runs on it.
  static bool CanShow();
  // One of the manager's dialog templates (res/twain.dlg), or null.
  static const DialogTemplate* Template(LPCWSTR name);
  // The dialog over the device (which must outlive it), owned by `owner` when that is a window;
  // null when it could not be made.
  static std::unique_ptr<SourceDialog> Show(SANE_Handle device, Kind kind, const std::string& title, HWND owner,
                                            std::recursive_mutex& lock, Handler handler);
  ~SourceDialog();

  // False once the window was destroyed from outside (with its owner, say).
  bool IsOpen() const { return m_hwnd != nullptr; }
  void SetStatus(const std::u16string& text);
  // Disables Scan and Close while a scan runs; the items keep what they show.
  void SetBusy(bool busy);
  void Hide();
  // Hands a message of the dialog to the dialog manager's keys (Tab, Enter, Escape); true when it
  // was the dialog's.
  bool IsDialogMessage(MSG* message);

private:
  SourceDialog(SANE_Handle device, Kind kind, Handler handler) : m_device(device), m_kind(kind), m_handler(std::move(handler)) {}
  SourceDialog(const SourceDialog&) = delete;
  SourceDialog& operator=(const SourceDialog&) = delete;

  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void Fill();
  void Accept();

  SANE_Handle m_device {};
  Kind m_kind { Kind::Acquire };
  Handler m_handler;
  std::string m_title;
  HWND m_hwnd {};
};

}  // namespace qvtwain
#pragma GCC visibility pop
