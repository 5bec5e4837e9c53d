#pragma once
#pragma GCC visibility push(default)
// ScanThread: the thread that owns one TWWnd, so that every request and every data-source event
// of that engine is handled on it (internal to the kernel's scanner services).
//
// Made by its run-time class, then started with Begin. The thread makes its window first and
// then serves its messages until WM_SCAN_QUIT (exit code 1). A quit that comes while a transfer
// runs stops the transfer first (the stop hooks run as for Stop); then the engine is taken down to
// state 1 and the window deleted, all on this thread, before it ends. The caller waits for
// m_hThread and then deletes the object (it does not delete itself).

#include "devices/scanner/TWWnd.h"

#include "platform/ui/afx/CWinApp.h"

#include <atomic>

class ScanThread : public CWinThread {
  DECLARE_DYNCREATE(ScanThread)
public:
  // Where the window's engine looks for the source manager; set before Begin. Empty: the
  // program's folder.
  void SetManagerFolder(const CString& folder) { m_managerFolder = folder; }
  BOOL Begin();
  // The thread's window, null until the thread has made it; safe from any thread.
  TWWnd* GetWindow() const { return m_window.load(); }
  // Waits up to `timeout` ms for the thread's window; null when it is not there by then.
  TWWnd* AwaitWindow(DWORD timeout);

  BOOL InitInstance() override;
  int Run() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* msg) override;

private:
  static DWORD Routine(LPVOID self);
  // Takes the engine down and ends the message loop.
  void Quit();

  CString m_managerFolder;
  std::atomic<TWWnd*> m_window { nullptr };
  TWEvent m_windowMade;
  int m_exitCode { 0 };
};
#pragma GCC visibility pop
