#include "devices/scanner/CQVScannerController.h"

#include "platform/core/sysinfo.h"
#include "platform/core/thread.h"
#include "platform/ui/win/winuser.h"

#include <memory>
#include <mutex>

namespace {

std::mutex g_folderLock;
CString g_managerFolder;

}  // namespace

void CQVScannerController::SetManagerFolder(const CString& folder) {
  std::lock_guard<std::mutex> hold(g_folderLock);
  g_managerFolder = folder;
}

CQVScannerController::~CQVScannerController() { UnloadScanThread(); }

BOOL CQVScannerController::EnsureScanThread() {
  if (!m_thread) {
    std::unique_ptr<ScanThread> thread(static_cast<ScanThread*>(RUNTIME_CLASS(ScanThread)->CreateObject()));
    if (!thread) return FALSE;
    {
      std::lock_guard<std::mutex> hold(g_folderLock);
      thread->SetManagerFolder(g_managerFolder);
    }
    if (!thread->Begin()) return FALSE;
    m_thread = thread.release();
  }
  for (int round = 0; round < 100; ++round) {
    Sleep(50);
    if (TWWnd* window = m_thread->GetWindow()) {
      m_window = window;
      m_window->SetOwnerWindow(m_window);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CQVScannerController::UnloadScanThread() {
  if (!m_thread) return TRUE;
  if (EnsureScanThread()) m_window->DropToState(1);
  m_window = nullptr;
  if (m_thread->m_hThread) {
    PostThreadMessageW(m_thread->m_nThreadID, WM_SCAN_QUIT, 0, 0);
    WaitForSingleObject(m_thread->m_hThread, INFINITE);
  }
  delete m_thread;
  m_thread = nullptr;
  return TRUE;
}

EScannerState CQVScannerController::GetState() {
  if (!EnsureScanThread()) return kScannerNoThread;
  return static_cast<EScannerState>(m_window->GetState());
}

BOOL CQVScannerController::OpenSourceManager() {
  if (!EnsureScanThread()) return FALSE;
  m_window->OpenDSM();
  return m_window->GetState() == 3;
}

BOOL CQVScannerController::CloseSourceManager() {
  if (!EnsureScanThread()) return FALSE;
  return m_window->DropToState(2);
}

BOOL CQVScannerController::OpenScanner() {
  if (!EnsureScanThread() || m_window->GetState() != 3) return FALSE;
  m_window->OpenCurrentSource();
  return m_window->GetState() == 4;
}

BOOL CQVScannerController::CloseScanner() {
  if (!EnsureScanThread()) return FALSE;
  return m_window->DropToState(3);
}

BOOL CQVScannerController::SetCurrentScanner(LPCWSTR name) {
  if (!EnsureScanThread()) return FALSE;
  m_window->SetScannerName(name ? CString(name) : CString());
  return TRUE;
}

BOOL CQVScannerController::GetCurrentScanner(CString& name) {
  if (!EnsureScanThread()) return FALSE;
  name = m_window->GetScannerName();
  return TRUE;
}

BOOL CQVScannerController::SelectScanner(CString& name) {
  if (!EnsureScanThread() || m_window->GetState() > 4) return FALSE;
  if (m_window->GetState() > 2) m_window->DropToState(2);
  name.Empty();
  name = m_window->SelectSource();
  if (name != m_window->GetScannerName()) m_window->SetScannerName(name);
  if (m_window->GetState() > 2) m_window->DropToState(2);
  return !name.IsEmpty();
}

CString CQVScannerController::GetDefaultSourceName() {
  return EnsureScanThread() ? m_window->GetDefaultSourceName() : CString();
}

BOOL CQVScannerController::ChangeLang(UINT code) {
  if (!EnsureScanThread() || m_window->GetState() > 4) return FALSE;
  m_window->SetLanguage(static_cast<int>(code));
  m_window->SetLanguageCode(static_cast<int>(code));
  return TRUE;
}

UINT CQVScannerController::GetCurLangID() {
  if (!EnsureScanThread() || m_window->GetState() >= 5) return 0;
  return static_cast<UINT>(m_window->GetLanguageCode());
}

BOOL CQVScannerController::StartRequest(int mechanism, int count) {
  if (!EnsureScanThread() || m_window->GetState() > 4) return FALSE;
  m_window->Started().Reset();
  m_window->Stopped().Reset();
  auto* request = new ScanRequest {count, mechanism, m_window};
  if (!PostThreadMessageW(m_thread->m_nThreadID, WM_SCAN_REQUEST, 0, reinterpret_cast<LPARAM>(request))) {
    delete request;
    return FALSE;
  }
  m_window->Started().Wait();
  return m_window->GetStartResult();
}

BOOL CQVScannerController::Stop(BOOL wait) {
  if (!EnsureScanThread()) return FALSE;
  if (wait) m_window->Stopped().Reset();
  if (!PostThreadMessageW(m_thread->m_nThreadID, WM_SCAN_STOP, 0, reinterpret_cast<LPARAM>(m_window))) return FALSE;
  if (!wait) return TRUE;
  m_window->Stopped().Wait();
  return m_window->GetStopResult();
}

UINT CQVScannerController::LanguageCodeOfTag(const CString& tag) {
  static const struct {
    const char16_t* tag;
    UINT code;
  } table[] = {
      {u"EN-US", 0}, {u"FR-FR", 1}, {u"FR-BE", 1}, {u"FR-CA", 1}, {u"FR-LU", 1}, {u"FR-CH", 1}, {u"FR-MC", 1},
      {u"IT-IT", 2}, {u"IT-CH", 2}, {u"DE-DE", 3}, {u"DE-AT", 3}, {u"DE-LI", 3}, {u"DE-LU", 3}, {u"DE-CH", 3},
      {u"PT-BR", 4}, {u"PT-PT", 4}, {u"NL-NL", 5}, {u"NL-BE", 5}, {u"ES-ES", 6}, {u"ES-AR", 6}, {u"ES-BO", 6},
      {u"ES-CL", 6}, {u"ES-CO", 6}, {u"ES-CR", 6}, {u"ES-DO", 6}, {u"ES-EC", 6}, {u"ES-GT", 6}, {u"ES-HN", 6},
      {u"ES-MX", 6}, {u"ES-NI", 6}, {u"ES-PA", 6}, {u"ES-PE", 6}, {u"ES-PR", 6}, {u"ES-PY", 6}, {u"ES-SV", 6},
      {u"ES-UY", 6}, {u"ES-VE", 6}, {u"ZH-CN", 7}, {u"ZH-SG", 7}, {u"ZH-HK", 8}, {u"ZH-MO", 8}, {u"ZH-TW", 8},
      {u"JA", 9},    {u"KO", 10},   {u"RU", 11},   {u"RU-MO", 11}, {u"CS", 12},   {u"TR", 13},
  };
  for (const auto& entry : table)
    if (tag == entry.tag) return entry.code;
  return 0;
}
