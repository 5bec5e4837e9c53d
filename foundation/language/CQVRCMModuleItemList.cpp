/*
 * Keeps one entry per registered module and answers every language lookup from the modules'
 * language files, all under m_lock, which nested calls take again on the same thread. GetRCM opens
 * a module's file on first use and caches the reader; the reader starts in the last language
 * pushed by SetCurrentLanguage when the module shares it, or else in the user's locale. Search
 * asks the module's own file, then the main program's, then every other sharing module in
 * registration order, and the first reader that answers wins.
 */
#include "foundation/language/CQVRCMModuleItemList.h"

#include "foundation/imaging/CDPXDIBHandle.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/DPXPath.h"
#include "platform/core/globalmem.h"
#include "platform/core/module.h"
#include "platform/ui/win/uilanguage.h"

IMPLEMENT_DYNCREATE(CQVRCMModuleItem, CObject)
IMPLEMENT_DYNCREATE(CQVRCMModuleItemList, CDPXObList)

CQVRCMModuleItem::~CQVRCMModuleItem() { delete m_pReader; }

// A null module is turned into the main program's handle in place; FALSE only when that handle
// cannot be had.
BOOL CQVRCMModuleItemList::CheckModule(HINSTANCE& module) {
  if (!module) module = GetModuleHandleW(nullptr);
  return module != nullptr;
}

// Unlike CheckModule, null is not taken for the main program here, so callers pass handles that
// CheckModule has already filled.
BOOL CQVRCMModuleItemList::IsAppModule(HINSTANCE module) {
  return module && module == GetModuleHandleW(nullptr);
}

// The position of the first entry of the module, or null when it is not registered.
POSITION CQVRCMModuleItemList::Find(HINSTANCE module) {
  CSingleLock lock(&m_lock, TRUE);
  for (POSITION pos = GetHeadPosition(); pos;) {
    const POSITION here = pos;
    if (static_cast<CQVRCMModuleItem*>(GetNext(pos))->m_hModule == module) return here;
  }
  return nullptr;
}

CQVRCMModuleItem* CQVRCMModuleItemList::FindModule(HINSTANCE module) {
  if (!CheckModule(module)) return nullptr;
  CSingleLock lock(&m_lock, TRUE);
  return static_cast<CQVRCMModuleItem*>(GetAt(Find(module)));
}

CQVRCMModuleItem* CQVRCMModuleItemList::FindAppModule() { return FindModule(nullptr); }

int CQVRCMModuleItemList::GetCount() {
  CSingleLock lock(&m_lock, TRUE);
  return CDPXObList::GetCount();
}

CQVRCMModuleItem* CQVRCMModuleItemList::Add(HINSTANCE module, LPCWSTR fileName, BOOL sharesLanguage) {
  if (!CheckModule(module)) return nullptr;
  CSingleLock lock(&m_lock, TRUE);
  // Registering a module again returns its first entry unchanged, keeping the first file name and
  // sharing flag.
  if (CQVRCMModuleItem* item = FindModule(module)) return item;
  CString name(fileName);
  name.Trim();
  // A blank file name registers nothing.
  if (name.IsEmpty()) return nullptr;
  auto* item = static_cast<CQVRCMModuleItem*>(AddNewTail(RUNTIME_CLASS(CQVRCMModuleItem)));
  if (!item) return nullptr;
  item->m_hModule = module;
  item->m_strFileName = name;
  item->m_bSharesLanguage = sharesLanguage;
  return item;
}

void CQVRCMModuleItemList::Remove(HINSTANCE module) {
  if (!CheckModule(module)) return;
  CSingleLock lock(&m_lock, TRUE);
  if (POSITION pos = Find(module)) RemoveAt(pos);
}

CDPXDRSReader* CQVRCMModuleItemList::GetRCM(CQVRCMModuleItem* item) {
  if (!item) return nullptr;
  CSingleLock lock(&m_lock, TRUE);
  // A file that failed to open is not cached, so each later lookup tries to open it again.
  if (item->m_pReader) return item->m_pReader;
  CString folder;
  DPXGetModuleFolder(item->m_hModule, folder);
  if (folder.IsEmpty()) return nullptr;
  auto* reader = new CDPXDRSReader;
  if (!reader->Open(folder + item->m_strFileName)) {
    delete reader;
    return nullptr;
  }
  item->m_pReader = reader;
  CString language;
  // Until some language has been pushed, even sharing modules start in the user's locale.
  if (item->m_bSharesLanguage && m_bLanguagePushed) language = m_strPushedLanguage;
  else CDPXDRSReader::GetUserDefaultLanguage(language);
  // The result is ignored: a language the file lacks leaves the reader answering from its fallback
  // languages.
  reader->SetCurrentLanguage(language);
  return reader;
}

BOOL CQVRCMModuleItemList::Search(HINSTANCE module, const std::function<BOOL(CDPXDRSReader&)>& ask) {
  if (!CheckModule(module)) return FALSE;
  CSingleLock lock(&m_lock, TRUE);
  auto answers = [&](CQVRCMModuleItem* item) {
    CDPXDRSReader* reader = GetRCM(item);
    return reader && ask(*reader);
  };
  // Example: asking for module B with A (main) and C (sharing) registered tries B, then A, then C.
  if (answers(FindModule(module))) return TRUE;
  // The main program's file is skipped here when it was already asked as the module itself.
  if (!IsAppModule(module) && answers(FindAppModule())) return TRUE;
  for (POSITION pos = GetHeadPosition(); pos;) {
    auto* item = static_cast<CQVRCMModuleItem*>(GetNext(pos));
    // Modules that do not share the language are asked only for their own keys.
    if (item->m_hModule != module && !IsAppModule(item->m_hModule) && item->m_bSharesLanguage && answers(item))
      return TRUE;
  }
  return FALSE;
}

BOOL CQVRCMModuleItemList::LoadText(LPCWSTR key, CString& text, HINSTANCE module) {
  return Search(module, [&](CDPXDRSReader& reader) { return reader.LoadText(key, text, FALSE); });
}

BOOL CQVRCMModuleItemList::LoadBitmapW(LPCWSTR key, CDPXDIBHandle& image, HINSTANCE module) {
  return Search(module, [&](CDPXDRSReader& reader) { return reader.LoadDIB(key, image); });
}

BOOL CQVRCMModuleItemList::LoadBitmapW(LPCWSTR key, CBitmap& bitmap, HINSTANCE module) {
  return Search(module, [&](CDPXDRSReader& reader) { return reader.LoadBitmap(key, bitmap); });
}

BOOL CQVRCMModuleItemList::LoadBitmapW(LPCWSTR key, CQVBitmapHandle& image, HINSTANCE module) {
  // Freed first, so any failure leaves the image empty.
  image.Free();
  CDPXDIBHandle dib;
  if (!LoadBitmapW(key, dib, module)) return FALSE;
  // After Detach the block is no longer freed by dib.
  HGLOBAL block = dib.Detach();
  if (image.ChangeFromDIB(block)) return TRUE;
  GlobalFree(block);  // a refused block stays ours
  return FALSE;
}

BOOL CQVRCMModuleItemList::LoadData(LPCWSTR key, LPCWSTR target, HINSTANCE module) {
  return Search(module, [&](CDPXDRSReader& reader) { return reader.LoadData(key, target); });
}

BOOL CQVRCMModuleItemList::LoadButton(LPCWSTR key, CDPXBitmapButton& button, HINSTANCE module) {
  return Search(module, [&](CDPXDRSReader& reader) { return reader.LoadButton(key, button); });
}

// Only the main program's file lists the languages.
int CQVRCMModuleItemList::GetLanguageCount() {
  CSingleLock lock(&m_lock, TRUE);
  CDPXDRSReader* reader = GetRCM(FindAppModule());
  return reader ? reader->GetLanguageCount() : 0;
}

BOOL CQVRCMModuleItemList::GetLanguage(int index, CString& name, CString& description, int& fallback) {
  CSingleLock lock(&m_lock, TRUE);
  CDPXDRSReader* reader = GetRCM(FindAppModule());
  return reader && reader->GetLanguage(index, name, description, fallback);
}

BOOL CQVRCMModuleItemList::SetCurrentLanguage(LPCWSTR name, HINSTANCE module, BOOL thisModuleOnly) {
  if (!CheckModule(module)) return FALSE;
  CSingleLock lock(&m_lock, TRUE);
  CQVRCMModuleItem* asking = FindModule(module);
  CDPXDRSReader* reader = GetRCM(asking);
  // When the asking module's file cannot switch, no other module follows.
  if (!reader || !reader->SetCurrentLanguage(name)) return FALSE;
  if (thisModuleOnly) return TRUE;
  // The window layer's own texts (message-box buttons, file dialogs) follow the program's language.
  SetUiLanguage(name);
  // Remembered so that sharing files opened later by GetRCM start in this language.
  m_bLanguagePushed = TRUE;
  m_strPushedLanguage = name;
  for (POSITION pos = GetHeadPosition(); pos;) {
    auto* item = static_cast<CQVRCMModuleItem*>(GetNext(pos));
    // The asking module has already switched, and modules that do not share keep their own
    // language.
    if (item == asking || !item->m_bSharesLanguage) continue;
    // A file opened now starts in the language just pushed; failures there are ignored.
    if (item->m_pReader) item->m_pReader->SetCurrentLanguage(name);
    else GetRCM(item);
  }
  return TRUE;
}

BOOL CQVRCMModuleItemList::GetCurrentLanguage(CString& name, HINSTANCE module) {
  CSingleLock lock(&m_lock, TRUE);
  // A null module reaches the main program's entry through FindModule's CheckModule.
  CDPXDRSReader* reader = GetRCM(FindModule(module));
  return reader && reader->GetCurrentLanguage(name);
}
