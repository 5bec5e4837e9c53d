/*
 * Gives any code the running application's window registry, command-name registry and hot-key list
 * through statics, which first check that the application is a CQVWinApp and that the service was
 * made. The services are made from run-time classes the derived application picks. Command-name
 * lookups build a text key as prefix plus name and load its text from the language files. The
 * hot-key list is filled from a language-file data item, then from the application profile, and
 * compiled before it replaces the held list.
 */
#include "framework/app/CQVWinApp.h"

#include "foundation/language/CQVRCM.h"
#include "framework/app/CQVAppFolders.h"
#include "framework/app/CQVGUIRegistry.h"
#include "framework/app/CQVHotKeyList.h"
#include "framework/app/CQVIDRegistry.h"
#include "foundation/util/CDPXTempFilename.h"
#include "platform/core/CException.h"

IMPLEMENT_DYNAMIC(CQVWinApp, CWinApp)

namespace {

// Replaces `slot` with a new object of `cls`, which must be `base` or derive from it.
template <typename T>
BOOL InitService(T*& slot, CRuntimeClass* cls, CRuntimeClass* base) {
  // The old service goes first, so a class that fails below leaves no service rather than the
  // previous one.
  delete slot;
  slot = nullptr;
  if (!cls) return TRUE;
  // Checked before creating, so the cast below gives an object of the service's type.
  if (!cls->IsDerivedFrom(base)) return FALSE;
  CObject* made = cls->CreateObject();
  if (!made) return FALSE;
  slot = static_cast<T*>(made);
  return TRUE;
}

}  // namespace

CQVWinApp::CQVWinApp() : CWinApp(nullptr) {
  // The source asks the running application, so it stays valid after this one is gone.
  CQVAppFolders::SetAppDirSource(&GetAppDir);
}

CQVWinApp::~CQVWinApp() {
  // After ExitInstance this pointer is already null; the registries live until the application
  // object itself goes.
  delete m_pHotKeyList;
  delete m_pIDRegistry;
  delete m_pGUIRegistry;
}

int CQVWinApp::ExitInstance() {
  delete m_pHotKeyList;
  // Cleared so the destructor does not delete the list a second time.
  m_pHotKeyList = nullptr;
  return CWinApp::ExitInstance();
}

CQVWinApp* CQVWinApp::GetApp() {
  CWinApp* app = AfxGetApp();
  // Any other application class gives null, which makes every static below answer FALSE, null or
  // nothing.
  return app && app->IsKindOf(RUNTIME_CLASS(CQVWinApp)) ? static_cast<CQVWinApp*>(app) : nullptr;
}

BOOL CQVWinApp::RegisterGUI(UINT id, CWnd* window) {
  CQVWinApp* app = GetApp();
  return app && app->m_pGUIRegistry ? app->m_pGUIRegistry->Register(id, window) : FALSE;
}

void CQVWinApp::UnregisterGUI(CWnd* window) {
  if (CQVWinApp* app = GetApp(); app && app->m_pGUIRegistry) app->m_pGUIRegistry->Unregister(window);
}

CWnd* CQVWinApp::FindGUI(UINT id) {
  CQVWinApp* app = GetApp();
  return app && app->m_pGUIRegistry ? app->m_pGUIRegistry->Find(id) : nullptr;
}

void CQVWinApp::ShowGUI(UINT id, BOOL show) {
  if (CQVWinApp* app = GetApp(); app && app->m_pGUIRegistry) app->m_pGUIRegistry->Show(id, show);
}

BOOL CQVWinApp::IsGUIVisible(UINT id) {
  CQVWinApp* app = GetApp();
  return app && app->m_pGUIRegistry ? app->m_pGUIRegistry->IsVisible(id) : FALSE;
}

BOOL CQVWinApp::FindID(LPCWSTR name, UINT& id) {
  // Cleared first, so a caller gets 0 even when there is no application or registry to ask.
  id = 0;
  CQVWinApp* app = GetApp();
  return app && app->m_pIDRegistry ? app->m_pIDRegistry->Find(name, id) : FALSE;
}

BOOL CQVWinApp::FindID(UINT id, CString& name) {
  name.Empty();
  CQVWinApp* app = GetApp();
  return app && app->m_pIDRegistry ? app->m_pIDRegistry->Find(id, name) : FALSE;
}

BOOL CQVWinApp::FindID(UINT id, CString& key, LPCWSTR prefix) {
  key.Empty();
  CString name;
  // An empty name counts as no name. For example, a command named FILE_OPEN with prefix "MNU_"
  // gives the key "MNU_FILE_OPEN".
  if (!FindID(id, name) || name.IsEmpty()) return FALSE;
  key = CString(prefix ? prefix : u"") + name;
  return TRUE;
}

BOOL CQVWinApp::LoadIDText(UINT id, CString& text, LPCWSTR prefix, HINSTANCE module) {
  text.Empty();
  CString key;
  if (!FindID(id, key, prefix)) return FALSE;
  return CQVRCM::LoadText(key, text, module);
}

BOOL CQVWinApp::LoadIDText_MNU(UINT id, CString& text, HINSTANCE module) { return LoadIDText(id, text, u"MNU_", module); }
BOOL CQVWinApp::LoadIDText_TXT(UINT id, CString& text, HINSTANCE module) { return LoadIDText(id, text, u"TXT_", module); }
BOOL CQVWinApp::LoadIDText_TIP(UINT id, CString& text, HINSTANCE module) { return LoadIDText(id, text, u"TIP_", module); }

void CQVWinApp::EnableMainFrameHotKey(BOOL enable) {
  if (CQVWinApp* app = GetApp(); app && app->m_pHotKeyList) app->m_pHotKeyList->EnableHotKey(enable);
}

BOOL CQVWinApp::IsMainFrameHotKeyEnabled() {
  CQVWinApp* app = GetApp();
  return app && app->m_pHotKeyList ? app->m_pHotKeyList->IsHotKeyEnabled() : FALSE;
}

BOOL CQVWinApp::PreTranslateMainFrameMessage(MSG* msg, CWnd* target) {
  CQVWinApp* app = GetApp();
  return app && app->m_pHotKeyList ? app->m_pHotKeyList->PreTranslateMessage(msg, target) : FALSE;
}

BOOL CQVWinApp::FindKeyDescription(UINT id, CString& text) {
  text.Empty();
  CQVWinApp* app = GetApp();
  return app && app->m_pHotKeyList ? app->m_pHotKeyList->FindDescription(id, text) : FALSE;
}

BOOL CQVWinApp::InitGUIRegistry(CRuntimeClass* cls) {
  return InitService(m_pGUIRegistry, cls, RUNTIME_CLASS(CQVGUIRegistry));
}

BOOL CQVWinApp::InitIDRegistry(CRuntimeClass* cls) {
  return InitService(m_pIDRegistry, cls, RUNTIME_CLASS(CQVIDRegistry));
}

BOOL CQVWinApp::RegisterID(UINT id, LPCWSTR name) { return m_pIDRegistry ? m_pIDRegistry->Register(id, name) : FALSE; }

void CQVWinApp::UnregisterID(UINT id) {
  if (m_pIDRegistry) m_pIDRegistry->Unregister(id);
}

BOOL CQVWinApp::InitHotKeyList(LPCWSTR resourceName, CRuntimeClass* cls) {
  // The held list is dropped before the new one is built, so any failure below leaves the
  // application without a hot-key list.
  delete m_pHotKeyList;
  m_pHotKeyList = nullptr;
  if (!cls) return TRUE;
  if (!cls->IsDerivedFrom(RUNTIME_CLASS(CQVHotKeyList))) return FALSE;
  auto* list = static_cast<CQVHotKeyList*>(cls->CreateObject());
  if (!list) return FALSE;
  // The order matters: adding an entry removes earlier ones with the same combination, so profile
  // lines loaded after the language item take those combinations over.
  try {
    list->BeginHotKeyList();
    CString name(resourceName ? resourceName : u"");
    name.Trim();
    if (name.IsEmpty()) name = u"QVKERNEL_MAINFRAME_HOTKEYS";
    LoadHotKeyList(list, name);
    LoadExtraHotKeyList(list);
    list->EndHotKeyList();
  } catch (CException* e) {
    // Covers failures raised while loading or compiling, such as an empty list at EndHotKeyList;
    // the half-built list is deleted.
    e->Delete();
    delete list;
    return FALSE;
  }
  // Enabled and installed only after the table was compiled.
  list->EnableHotKey(TRUE);
  m_pHotKeyList = list;
  return TRUE;
}

void CQVWinApp::LoadHotKeyList(CQVHotKeyList* list, LPCWSTR resourceName) {
  CDPXTempFilename temp;
  CString path;
  if (!list || !temp.Create(path)) return;
  // The data item is written to the temporary path so AddScripts can read it like a profile; a
  // null section means "Hotkeys".
  if (CQVRCM::LoadData(resourceName, path, nullptr)) list->AddScripts(path, nullptr);
}

void CQVWinApp::LoadExtraHotKeyList(CQVHotKeyList* list) {
  CString path;
  // A missing or unreadable profile adds nothing.
  if (list && GetAppProfileFilename(path)) list->AddScripts(path, nullptr);
}
