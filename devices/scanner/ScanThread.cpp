#include "devices/scanner/ScanThread.h"

#include "platform/ui/win/winuser.h"

namespace {
constexpr UINT kDeviceChange = 0x0219;  // WM_DEVICECHANGE
}

IMPLEMENT_DYNCREATE(ScanThread, CWinThread)

BOOL ScanThread::Begin() {
  m_bAutoDelete = FALSE;
  m_hThread = CreateThread(nullptr, 0, &ScanThread::Routine, this, CREATE_SUSPENDED, &m_nThreadID);
  if (!m_hThread) return FALSE;
  ResumeThread();
  return TRUE;
}

DWORD ScanThread::Routine(LPVOID self) {
  auto* thread = static_cast<ScanThread*>(self);
  return static_cast<DWORD>(thread->InitInstance() ? thread->Run() : thread->ExitInstance());
}

BOOL ScanThread::InitInstance() {
  // The thread's queue exists from here on, so requests posted once the window shows arrive.
  MSG msg {};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  auto* window = new TWWnd(m_managerFolder.IsEmpty() ? nullptr : m_managerFolder.GetString());
  window->SetOwnerWindow(window);
  m_pMainWnd = window;
  m_window = window;
  m_windowMade.Set();
  return TRUE;
}

TWWnd* ScanThread::AwaitWindow(DWORD timeout) {
  m_windowMade.WaitFor(std::chrono::milliseconds(timeout));
  return GetWindow();
}

int ScanThread::Run() {
  MSG msg {};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) break;
    TWWnd* window = GetWindow();
    if (!PreTranslateMessage(&msg) && !(window && window->OnScanMessage(msg))) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // A quit that came during a transfer is carried out once the transfer has stopped.
    if (window && window->QuitRequested()) Quit();
  }
  m_exitCode = static_cast<int>(msg.wParam);
  return ExitInstance();
}

int ScanThread::ExitInstance() {
  TWWnd* window = m_window.exchange(nullptr);
  m_pMainWnd = nullptr;
  delete window;
  return m_exitCode;
}

void ScanThread::Quit() {
  // The engine is driven from this thread, so it is taken down here rather than by the caller. A
  // scan still waiting for its first page ends with its cancel hook.
  if (TWWnd* window = GetWindow()) {
    window->AbandonStartedScan();
    window->DropToState(1);
  }
  PostQuitMessage(1);
}

BOOL ScanThread::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_SCAN_QUIT) {
    Quit();
    return TRUE;
  }
  if (msg->message == kDeviceChange) return TRUE;
  TWWnd* window = GetWindow();
  return window && window->PreTranslateMessage(msg);
}
