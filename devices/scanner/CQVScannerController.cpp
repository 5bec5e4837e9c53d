/*
 * Drives one scan thread per controller and gives callers blocking access to it. EnsureScanThread
 * creates the thread on first use and waits for its TWWnd. Start and stop requests are posted as
 * thread messages, and the caller waits on the window's Started and Stopped events. Most other
 * operations call the window directly on the caller's thread, gated on the engine state that
 * GetState reads. The source-manager folder is one process-wide value that each new thread copies
 * when it is created.
 */
#include "devices/scanner/CQVScannerController.h"

#include "platform/core/sysinfo.h"
#include "platform/core/thread.h"
#include "platform/ui/win/winuser.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// g_folderLock guards g_managerFolder, which is shared by every controller; a thread reads it only
// once, before it begins.
std::mutex g_folderLock;
CString g_managerFolder;

}  // namespace

void CQVScannerController::SetManagerFolder(const CString& folder) {
  std::lock_guard<std::mutex> hold(g_folderLock);
  g_managerFolder = folder;
}

CQVScannerController::~CQVScannerController() { UnloadScanThread(); }

// The new thread is owned by the unique_ptr until Begin succeeds, so a failed creation or start
// deletes it and leaves m_thread null, and the next call tries again. Once started, the thread is
// kept even when the window wait fails.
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
  // The thread signals when its window is made; no operation waits longer than that.
  TWWnd* window = m_thread->AwaitWindow(5000);
  // Every caller checks this answer before touching m_window, so a timeout keeps them from using
  // it.
  if (!window) return FALSE;
  m_window = window;
  m_window->SetOwnerWindow(m_window);
  return TRUE;
}

// Answers TRUE in every case. m_window is cleared first, and the quit is posted before the wait,
// so the thread finishes taking the engine down before its object is deleted. A thread object
// without a handle is just deleted.
BOOL CQVScannerController::UnloadScanThread() {
  if (!m_thread) return TRUE;
  m_window = nullptr;
  // The scan thread drives the engine, so the quit goes to it: a running transfer is stopped
  // there first, then the engine is taken down to state 1 and the thread ends.
  if (m_thread->m_hThread) {
    PostThreadMessageW(m_thread->m_nThreadID, WM_SCAN_QUIT, 0, 0);
    WaitForSingleObject(m_thread->m_hThread, INFINITE);
  }
  delete m_thread;
  m_thread = nullptr;
  return TRUE;
}

// The window's state number is cast straight to EScannerState, so engine states 1 to 7 keep their
// numbers; 0 means no thread.
EScannerState CQVScannerController::GetState() {
  if (!EnsureScanThread()) return kScannerNoThread;
  return static_cast<EScannerState>(m_window->GetState());
}

// Success is judged by the state afterwards: 3 means the source manager is open.
BOOL CQVScannerController::OpenSourceManager() {
  if (!EnsureScanThread()) return FALSE;
  m_window->OpenDSM();
  return m_window->GetState() == 3;
}

// DropToState(2) closes whatever is open above state 2, whether that is only the manager or the
// source as well.
BOOL CQVScannerController::CloseSourceManager() {
  if (!EnsureScanThread()) return FALSE;
  return m_window->DropToState(2);
}

// Only state 3 is accepted. From 2 (manager not open) or 4 (source already open) this fails rather
// than stepping up or down.
BOOL CQVScannerController::OpenScanner() {
  if (!EnsureScanThread() || m_window->GetState() != 3) return FALSE;
  m_window->OpenCurrentSource();
  return m_window->GetState() == 4;
}

BOOL CQVScannerController::CloseScanner() {
  if (!EnsureScanThread()) return FALSE;
  return m_window->DropToState(3);
}

// A null name is stored as an empty CString.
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

// Refused while a transfer runs. The engine is taken down to state 2 before the dialog and again
// after it, so a call made at state 4 leaves the source and the manager closed.
BOOL CQVScannerController::SelectScanner(CString& name) {
  if (!EnsureScanThread() || m_window->GetState() > 4) return FALSE;
  if (m_window->GetState() > 2) m_window->DropToState(2);
  name = m_window->SelectSource();
  // A cancelled selection answers no name and keeps the scanner the user had.
  if (!name.IsEmpty() && name != m_window->GetScannerName()) m_window->SetScannerName(name);
  if (m_window->GetState() > 2) m_window->DropToState(2);
  return !name.IsEmpty();
}

CString CQVScannerController::GetDefaultSourceName() {
  return EnsureScanThread() ? m_window->GetDefaultSourceName() : CString();
}

// Sets both the language and the stored code that GetCurLangID answers; refused while a transfer
// runs (state above 4).
BOOL CQVScannerController::ChangeLang(UINT code) {
  if (!EnsureScanThread() || m_window->GetState() > 4) return FALSE;
  m_window->SetLanguage(static_cast<int>(code));
  m_window->SetLanguageCode(static_cast<int>(code));
  return TRUE;
}

// A refusal answers 0, which is also the code LanguageCodeOfTag gives "EN-US".
UINT CQVScannerController::GetCurLangID() {
  if (!EnsureScanThread() || m_window->GetState() >= 5) return 0;
  return static_cast<UINT>(m_window->GetLanguageCode());
}

// Both events are reset before posting, so the waits below cannot see a signal left from an
// earlier batch. After a successful post, the request belongs to the scan thread; it is deleted
// here only when the post fails.
BOOL CQVScannerController::StartRequest(int mechanism, int count) {
  if (!EnsureScanThread() || m_window->GetState() > 4) return FALSE;
  m_window->Started().Reset();
  m_window->Stopped().Reset();
  auto* request = new ScanRequest {count, mechanism, m_window};
  if (!PostThreadMessageW(m_thread->m_nThreadID, WM_SCAN_REQUEST, 0, reinterpret_cast<LPARAM>(request))) {
    delete request;
    return FALSE;
  }
  // Blocks until the scan thread has tried to enable the source, then answers the result that the
  // thread stored.
  m_window->Started().Wait();
  return m_window->GetStartResult();
}

// Stopped is reset only when the caller waits, and only before the post, so the signal for this
// stop cannot be missed.
BOOL CQVScannerController::Stop(BOOL wait) {
  if (!EnsureScanThread()) return FALSE;
  // Asked from a hook, on the scan thread, the batch can only end once the hook has returned.
  if (GetCurrentThreadId() == m_thread->m_nThreadID) wait = FALSE;
  if (wait) m_window->Stopped().Reset();
  if (!PostThreadMessageW(m_thread->m_nThreadID, WM_SCAN_STOP, 0, reinterpret_cast<LPARAM>(m_window))) return FALSE;
  if (!wait) return TRUE;
  m_window->Stopped().Wait();
  return m_window->GetStopResult();
}

// The callback is stored in the window before the interface is run, so images reach it on this
// thread.
BOOL CQVScannerController::StartUI(CWnd* parent, TWNativeCallback callback, void* object) {
  TWWnd* window = IdleWindow();
  if (!window) return FALSE;
  window->SetNativeCallback(callback, object);
  return window->RunUIRequest(parent);
}

// Runs EnsureScanThread first; answers the window only at state 4 or below.
TWWnd* CQVScannerController::IdleWindow() {
  return EnsureScanThread() && m_window->GetState() <= 4 ? m_window : nullptr;
}

int CQVScannerController::Setup(CWnd* parent) {
  TWWnd* window = IdleWindow();
  return window ? window->RunSetup(parent) : -1;
}

BOOL CQVScannerController::GetSettings(void*& data, int& length) {
  TWWnd* window = IdleWindow();
  return window && window->GetSettings(data, length);
}

BOOL CQVScannerController::SetSettings(const void* data, int length) {
  TWWnd* window = IdleWindow();
  return window && window->SetSettings(data, length);
}

BOOL CQVScannerController::GetScannerModel(CString& model) {
  TWWnd* window = IdleWindow();
  return window && window->GetScannerModel(model);
}

BOOL CQVScannerController::GetScannerSerialNumber(CString& serial) {
  TWWnd* window = IdleWindow();
  return window && window->GetSerialNumber(serial);
}

// Uses EnsureScanThread rather than IdleWindow, so it is answered during a transfer as well.
BOOL CQVScannerController::GetEnabledCameras(BYTE& mask) {
  return EnsureScanThread() && m_window->GetEnabledCameras(mask);
}

BOOL CQVScannerController::SetEnabledCameras(BYTE mask) {
  TWWnd* window = IdleWindow();
  return window && window->SetEnabledCameras(mask);
}

// A null info is refused before the window is asked.
BOOL CQVScannerController::GetCameraInfo(VSCAMERA_INFO* info) {
  TWWnd* window = IdleWindow();
  return info && window && window->GetCameraInfo(*info);
}

BOOL CQVScannerController::GetTransferOrder(WORD& order) {
  TWWnd* window = IdleWindow();
  return window && window->GetTransferOrder(order);
}

BOOL CQVScannerController::GetPaperSource(int& source) {
  TWWnd* window = IdleWindow();
  return window && window->GetPaperSource(source);
}

BOOL CQVScannerController::GetCurProfile(CString& key, CString& name, CString& text) {
  TWWnd* window = IdleWindow();
  return window && window->GetCurProfile(key, name, text);
}

BOOL CQVScannerController::SetCurProfile(LPCWSTR text, BOOL byName) {
  TWWnd* window = IdleWindow();
  return text && window && window->SetCurProfile(CString(text), byName);
}

// The list is cleared first, so any refusal leaves it empty.
BOOL CQVScannerController::GetProfileList(CArray<TW_PROFILES>& list) {
  list.RemoveAll();
  TWWnd* window = IdleWindow();
  return window && window->GetProfileList(list);
}

BOOL CQVScannerController::QueryCapSupport(WORD cap, WORD& support) {
  TWWnd* window = IdleWindow();
  return window && window->QueryCapSupport(cap, support);
}

BOOL CQVScannerController::EnableWarmupMsg(BOOL enable) {
  TWWnd* window = IdleWindow();
  return window && window->EnableWarmupMsg(enable);
}

// Example: "de-ch" becomes "DE-CH", which matches a row and gives 3. "de-be" has no row, so its
// language "DE" matches "DE-DE" and gives 3. "zh" has no '-', so the whole tag is the language and
// "ZH-CN" gives 7.
UINT CQVScannerController::LanguageCodeOfTag(const CString& tag) {
  static const struct {
    const char* tag;
    UINT code;
  } table[] = {
      {"EN-US", 0}, {"FR-FR", 1}, {"FR-BE", 1}, {"FR-CA", 1}, {"FR-LU", 1}, {"FR-CH", 1}, {"FR-MC", 1},
      {"IT-IT", 2}, {"IT-CH", 2}, {"DE-DE", 3}, {"DE-AT", 3}, {"DE-LI", 3}, {"DE-LU", 3}, {"DE-CH", 3},
      {"PT-BR", 4}, {"PT-PT", 4}, {"NL-NL", 5}, {"NL-BE", 5}, {"ES-ES", 6}, {"ES-AR", 6}, {"ES-BO", 6},
      {"ES-CL", 6}, {"ES-CO", 6}, {"ES-CR", 6}, {"ES-DO", 6}, {"ES-EC", 6}, {"ES-GT", 6}, {"ES-HN", 6},
      {"ES-MX", 6}, {"ES-NI", 6}, {"ES-PA", 6}, {"ES-PE", 6}, {"ES-PR", 6}, {"ES-PY", 6}, {"ES-SV", 6},
      {"ES-UY", 6}, {"ES-VE", 6}, {"ZH-CN", 7}, {"ZH-SG", 7}, {"ZH-HK", 8}, {"ZH-MO", 8}, {"ZH-TW", 8},
      {"JA", 9},    {"KO", 10},   {"RU", 11},   {"RU-MO", 11}, {"CS", 12},   {"TR", 13},
  };
  // The language files name their languages in lower case ("de-de"), so case does not count; a
  // tag not in the table takes the first row of its language ("DE-BE" is German, "ZH" simplified
  // Chinese).
  std::string wanted = tag.ToUtf8();
  // The cast to unsigned char keeps toupper's argument in range for bytes above 127.
  for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& entry : table)
    if (wanted == entry.tag) return entry.code;
  const std::string language = wanted.substr(0, wanted.find('-'));
  for (const auto& entry : table) {
    const std::string_view row(entry.tag);
    // A row without '-' compares whole, so "ja-jp" matches "JA". An empty tag, or one starting
    // with '-', gives an empty language and ends at 0.
    if (!language.empty() && row.substr(0, row.find('-')) == language) return entry.code;
  }
  return 0;
}
