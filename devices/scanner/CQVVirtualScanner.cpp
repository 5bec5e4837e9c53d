/*
 * Implements the scanner facade by forwarding almost every call to a CQVScannerController, which
 * is made on first use by IsControllerReady. Start and StartUI run the style's start hook, store
 * the static callbacks with this object in the scan window, and undo the start through the cancel
 * hook when the controller cannot start. The static callbacks recover the scanner from the opaque
 * object pointer through the runtime class. They decide who frees each image buffer and
 * description, and turn the last, end and cancel flags into the Data, Stop and Cancel hooks.
 */
#include "devices/scanner/CQVVirtualScanner.h"

#include "platform/core/globalmem.h"

#include <cstdlib>
#include <new>

// The runtime class registered here is what ScannerOf checks with IsKindOf.
IMPLEMENT_DYNAMIC(CQVVirtualScanner, CObject)

CQVVirtualScanner::~CQVVirtualScanner() { DeleteController(); }

BOOL CQVVirtualScanner::IsControllerReady() { return m_controller || CreateController(); }

// Deleting first ends any existing controller's thread. With nothrow new, a failed allocation
// answers FALSE and leaves m_controller null.
BOOL CQVVirtualScanner::CreateController() {
  DeleteController();
  m_controller = new (std::nothrow) CQVScannerController;
  return m_controller != nullptr;
}

void CQVVirtualScanner::DeleteController() {
  delete m_controller;  // its destructor ends the scan thread
  m_controller = nullptr;
}

EScannerState CQVVirtualScanner::GetState() {
  return IsControllerReady() ? m_controller->GetState() : kScannerNoThread;
}

// TRUE for states 5 to 7: source enabled, transfer ready or transferring.
BOOL CQVVirtualScanner::IsScanning() { return GetState() > kScannerSourceOpen; }

BOOL CQVVirtualScanner::OpenSourceManager() { return IsControllerReady() && m_controller->OpenSourceManager(); }
BOOL CQVVirtualScanner::CloseSourceManager() { return IsControllerReady() && m_controller->CloseSourceManager(); }
// The controller stays after the unload, so the next call that needs the thread starts a new one
// through EnsureScanThread.
BOOL CQVVirtualScanner::UnloadSourceManager() { return IsControllerReady() && m_controller->UnloadScanThread(); }
BOOL CQVVirtualScanner::OpenScanner() { return IsControllerReady() && m_controller->OpenScanner(); }
BOOL CQVVirtualScanner::CloseScanner() { return IsControllerReady() && m_controller->CloseScanner(); }

BOOL CQVVirtualScanner::SetCurrentScanner(LPCWSTR name) {
  return IsControllerReady() && m_controller->SetCurrentScanner(name);
}

BOOL CQVVirtualScanner::GetCurrentScanner(CString& name) {
  return IsControllerReady() && m_controller->GetCurrentScanner(name);
}

// The parent window is not used.
BOOL CQVVirtualScanner::SelectScanner(CString& name, CWnd* /*parent*/) {
  return IsControllerReady() && m_controller->SelectScanner(name);
}

CString CQVVirtualScanner::GetDefaultSourceName() {
  return IsControllerReady() ? m_controller->GetDefaultSourceName() : CString();
}

// Styles outside 1 to 3 are refused before anything is made, so the default branch below handles
// only kStyleFile. EnsureScanThread is called directly because Window() is used next.
BOOL CQVVirtualScanner::Start(int style, int count) {
  if (style < kStyleBuffer || style > kStyleFile) return FALSE;
  if (!IsControllerReady() || !m_controller->EnsureScanThread()) return FALSE;
  TWWnd* window = m_controller->Window();
  if (window->GetState() > kScannerSourceOpen) return FALSE;
  // Set before the hook runs, so the hook can read it through GetStartMode.
  m_startMode = style;
  // The hook runs before the source is enabled, so that it sees no data before it has agreed; when
  // the start then fails, the cancel hook undoes what the start hook set up.
  switch (style) {
  case kStyleBuffer:
    // Example: a Buffer_OnStart answering 5 returns FALSE with no callback stored and no cancel
    // hook called.
    if (Buffer_OnStart() != 0) return FALSE;
    window->SetBufferCallback(&OnScannerDataCallback, this);
    if (m_controller->StartRequest(TWEngine::kMemory, count)) return TRUE;
    Buffer_OnCancel();
    return FALSE;
  case kStyleNative:
    if (Native_OnStart() != 0) return FALSE;
    window->SetNativeCallback(&OnNativeDataCallback, this);
    if (m_controller->StartRequest(TWEngine::kNative, count)) return TRUE;
    Native_OnCancel();
    return FALSE;
  default:
    if (File_OnStart() != 0) return FALSE;
    window->SetFileCallbacks(&OnCreateFileCallback, &OnFileDataCallback, this);
    if (m_controller->StartRequest(TWEngine::kFile, count)) return TRUE;
    File_OnCancel();
    return FALSE;
  }
}

// Answers 0 only when UI_OnStart refuses. Otherwise it answers value whether or not the interface
// ran, and UI_OnCancel reports the failure.
int CQVVirtualScanner::StartUI(CWnd* parent, int value) {
  m_startMode = kStyleNative;
  if (UI_OnStart() != 0) return 0;
  if (!IsControllerReady() || !m_controller->StartUI(parent, &OnUIDataCallback, this)) UI_OnCancel();
  return value;
}

BOOL CQVVirtualScanner::Stop(BOOL wait) { return IsControllerReady() && m_controller->Stop(wait); }

BOOL CQVVirtualScanner::ChangeLang(UINT code) { return IsControllerReady() && m_controller->ChangeLang(code); }

UINT CQVVirtualScanner::GetCurLangID() { return IsControllerReady() ? m_controller->GetCurLangID() : 0; }

// An unknown tag falls back through LanguageCodeOfTag, down to code 0.
BOOL CQVVirtualScanner::SetCurrentLanguage(const CString& tag) {
  return ChangeLang(CQVScannerController::LanguageCodeOfTag(tag));
}

BOOL CQVVirtualScanner::SetErrorObserver(IVSErrorObserver* observer) {
  // Needs the thread, since the observer is stored in its window.
  if (!IsControllerReady() || !m_controller->EnsureScanThread()) return FALSE;
  m_controller->Window()->SetErrorObserver(observer);
  return TRUE;
}

int CQVVirtualScanner::Setup(CWnd* parent) { return IsControllerReady() ? m_controller->Setup(parent) : -1; }

BOOL CQVVirtualScanner::GetSettings(void*& data, int& length) {
  return IsControllerReady() && m_controller->GetSettings(data, length);
}

BOOL CQVVirtualScanner::SetSettings(void* data, int length) {
  return IsControllerReady() && m_controller->SetSettings(data, length);
}

BOOL CQVVirtualScanner::GetScannerModel(CString& model) {
  return IsControllerReady() && m_controller->GetScannerModel(model);
}

BOOL CQVVirtualScanner::GetScannerSerialNumber(CString& serial) {
  return IsControllerReady() && m_controller->GetScannerSerialNumber(serial);
}

BOOL CQVVirtualScanner::GetEnabledCameras(BYTE& mask) {
  return IsControllerReady() && m_controller->GetEnabledCameras(mask);
}

BOOL CQVVirtualScanner::SetEnabledCameras(BYTE mask) {
  return IsControllerReady() && m_controller->SetEnabledCameras(mask);
}

BOOL CQVVirtualScanner::GetCameraInfo(VSCAMERA_INFO* info) {
  return IsControllerReady() && m_controller->GetCameraInfo(info);
}

BOOL CQVVirtualScanner::GetTransferOrder(WORD& order) {
  return IsControllerReady() && m_controller->GetTransferOrder(order);
}

BOOL CQVVirtualScanner::GetPaperSource(int& source) {
  // Preset so that a refusal at either layer leaves 4, since the controller does not touch source
  // when it refuses.
  source = 4;
  return IsControllerReady() && m_controller->GetPaperSource(source);
}

BOOL CQVVirtualScanner::GetCurProfile(CString& key, CString& name, CString& text) {
  return IsControllerReady() && m_controller->GetCurProfile(key, name, text);
}

// FALSE selects the profile by key; SetCurProfileByName passes TRUE.
BOOL CQVVirtualScanner::SetCurProfile(LPCWSTR key) { return IsControllerReady() && m_controller->SetCurProfile(key, FALSE); }

BOOL CQVVirtualScanner::SetCurProfileByName(LPCWSTR name) {
  return IsControllerReady() && m_controller->SetCurProfile(name, TRUE);
}

BOOL CQVVirtualScanner::GetProfileList(CArray<TW_PROFILES>& list) {
  // Cleared here too, so a failure to make the controller also leaves the list empty.
  list.RemoveAll();
  return IsControllerReady() && m_controller->GetProfileList(list);
}

BOOL CQVVirtualScanner::QueryCapSupport(WORD cap, WORD& support) {
  return IsControllerReady() && m_controller->QueryCapSupport(cap, support);
}

BOOL CQVVirtualScanner::EnableWarmupMsg(BOOL enable) {
  return IsControllerReady() && m_controller->EnableWarmupMsg(enable);
}

namespace {

// object must point to a CObject. Null or another class answers nullptr, and each callback then
// answers -1.
CQVVirtualScanner* ScannerOf(void* object) {
  auto* candidate = static_cast<CObject*>(object);
  if (!candidate || !candidate->IsKindOf(RUNTIME_CLASS(CQVVirtualScanner))) return nullptr;
  return static_cast<CQVVirtualScanner*>(candidate);
}

// Takes over the record and the attributes; frees them itself when it cannot.
QVVIRTUALSCANNER_IMAGEINFO* WrapImageInfo(TW_IMAGEINFO* record, TW_EXTIMAGEINFO* attributes) {
  // On failure, the hook still runs, with a null description.
  auto* info = new (std::nothrow) QVVIRTUALSCANNER_IMAGEINFO(record, attributes);
  if (!info) {
    delete record;
    QVFreeExtImageInfo(attributes);
  }
  return info;
}

// Serves both the native and the UI callbacks, with ui choosing the hook family. For an unknown
// object, or on cancel, the bitmap and attributes are freed here. Otherwise they pass to the Data
// hook, with a null record because these transfers bring only attributes. The Stop hook follows
// the Data hook on the last page, and the Data hook's answer is returned.
int NativeData(HGLOBAL dib, TW_EXTIMAGEINFO* attributes, BOOL last, BOOL cancel, void* object, bool ui) {
  CQVVirtualScanner* scanner = ScannerOf(object);
  if (!scanner) {
    if (dib) GlobalFree(dib);
    QVFreeExtImageInfo(attributes);
    return -1;
  }
  if (cancel) {
    if (dib) GlobalFree(dib);
    QVFreeExtImageInfo(attributes);
    ui ? scanner->UI_OnCancel() : scanner->Native_OnCancel();
    return 0;
  }
  QVVIRTUALSCANNER_IMAGEINFO* info = WrapImageInfo(nullptr, attributes);
  const int result = ui ? scanner->UI_OnData(dib, info) : scanner->Native_OnData(dib, info);
  if (last) ui ? scanner->UI_OnStop() : scanner->Native_OnStop();
  return result;
}

}  // namespace

// On end, or for an unknown object, the record, attributes and data are freed here, with data
// freed by std::free. end with last calls Buffer_OnStop, and end without last calls
// Buffer_OnCancel. Otherwise all three pass to Buffer_OnData.
int CQVVirtualScanner::OnScannerDataCallback(TW_IMAGEINFO* record, TW_EXTIMAGEINFO* attributes, void* data,
                                             ULONG length, BOOL last, BOOL end, void* object) {
  CQVVirtualScanner* scanner = ScannerOf(object);
  if (!scanner || end) {
    delete record;
    QVFreeExtImageInfo(attributes);
    std::free(data);
  }
  if (!scanner) return -1;
  if (end) {
    last ? scanner->Buffer_OnStop() : scanner->Buffer_OnCancel();
    return 0;
  }
  return scanner->Buffer_OnData(data, length, WrapImageInfo(record, attributes));
}

int CQVVirtualScanner::OnNativeDataCallback(HGLOBAL dib, TW_EXTIMAGEINFO* attributes, BOOL last, BOOL cancel,
                                            void* object) {
  return NativeData(dib, attributes, last, cancel, object, false);
}

int CQVVirtualScanner::OnUIDataCallback(HGLOBAL dib, TW_EXTIMAGEINFO* attributes, BOOL last, BOOL cancel,
                                        void* object) {
  return NativeData(dib, attributes, last, cancel, object, true);
}

// The hook fills in the format and path for the next file; -1 for an unknown object.
int CQVVirtualScanner::OnCreateFileCallback(int& format, CString& path, void* object) {
  CQVVirtualScanner* scanner = ScannerOf(object);
  return scanner ? scanner->File_OnCreateFile(format, path) : -1;
}

// A cancel calls File_OnCancel without delivering a path. On the last file, File_OnStop runs after
// File_OnData, and File_OnData's answer is returned.
int CQVVirtualScanner::OnFileDataCallback(LPCWSTR path, BOOL last, BOOL cancel, void* object) {
  CQVVirtualScanner* scanner = ScannerOf(object);
  if (!scanner) return -1;
  if (cancel) {
    scanner->File_OnCancel();
    return 0;
  }
  const int result = scanner->File_OnData(path);
  if (last) scanner->File_OnStop();
  return result;
}
