// TWEngine: the source manager and source calls with their state bookkeeping, capabilities,
// enabling, event processing, the acquisition loop and the three transfers.
#include "devices/scanner/TWEngine.h"

#include "devices/scanner/QVTwainImageTypes.h"

#include "platform/core/fileapi.h"
#include "platform/core/globalmem.h"
#include "platform/core/sysinfo.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/win/winuser.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

// Every call into the source manager, of every engine, holds this.
std::mutex& ManagerLock() {
  // A function-local static is built on first use, and C++ makes that first use thread-safe. Every
  // engine in the process shares this one mutex, so calls to DSM_Entry from different engine
  // threads never overlap.
  static std::mutex lock;
  return lock;
}

// Pairs an LCID with the Language and Country numbers that BuildAppIdentity writes into the
// application identity.
struct LanguageRow {
  LCID lcid;
  TW_UINT16 language;
  TW_UINT16 country;
};

// The row index is the language code that SetLanguage and LanguageLcid take. Row 0 is the fallback
// for any code outside the table.
constexpr LanguageRow kLanguages[] = {
    {1033, 13, 1},  {1036, 5, 33},  {1040, 8, 39},   {1031, 6, 49},  {1046, 76, 55},
    {1043, 1, 31},  {2058, 82, 3},  {2052, 39, 86},  {1028, 42, 886}, {1041, 68, 81},
    {1042, 69, 82}, {1049, 78, 7},  {1029, 45, 420}, {1055, 85, 90},
};

// A code outside 0..13 falls back to row 0, so both -1 and 20 answer kLanguages[0].
const LanguageRow& LanguageOf(int code) {
  return kLanguages[code >= 0 && code < static_cast<int>(std::size(kLanguages)) ? code : 0];
}

// The whole field is zeroed first and at most size-1 characters are copied, so the result always
// ends in a terminator. Longer text is cut short.
void CopyText(TW_STR32& into, const char* text) {
  std::memset(into, 0, sizeof into);
  std::strncpy(into, text, sizeof into - 1);
}

// A source may fill the field without a terminator, so strnlen bounds the read to the field. The
// bytes are then taken as UTF-8.
CString ProductName(const TW_IDENTITY& identity) {
  return CString::FromUtf8(std::string(identity.ProductName, strnlen(identity.ProductName, sizeof identity.ProductName)));
}

}  // namespace

// Only builds the manager path and the identity; nothing is loaded until LoadDSM. With a null
// folder the executable's own folder is used, so "/opt/app/tool" gives "/opt/app/TWAIN_32.DLL". A
// path with no '/' leaves an empty folder, which becomes "/TWAIN_32.DLL".
TWEngine::TWEngine(LPCWSTR managerFolder) {
  CString folder;
  if (managerFolder) {
    folder = managerFolder;
  } else {
    WCHAR path[4096] = {};
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    folder = path;
    folder = folder.Left(std::max(0, folder.ReverseFind(u'/')));
  }
  if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'/') folder += u'/';
  m_managerPath = folder + u"TWAIN_32.DLL";
  BuildAppIdentity(0);
}

// Teardown runs in order: end any transfer, close the source, close the manager, then unload the
// library. Each step depends on the one before it having lowered the state.
TWEngine::~TWEngine() {
  // A transfer left running is ended before the source is closed, or the source would refuse to close.
  if (m_state > 5) DropToState(5);
  CloseSource();
  if (m_state > 2) CallManager(DAT_PARENT, MSG_CLOSEDSM, nullptr);
  UnloadDSM();
}

// Id stays zero here and the manager assigns it at open. The identity is passed to every call, so
// it must be rebuilt before the manager is opened.
void TWEngine::BuildAppIdentity(int code) {
  const LanguageRow& row = LanguageOf(code);
  m_appIdentity = {};
  m_appIdentity.Id = 0;
  m_appIdentity.Version.MajorNum = 900;
  m_appIdentity.Version.MinorNum = 1;
  m_appIdentity.Version.Language = row.language;
  m_appIdentity.Version.Country = row.country;
  m_appIdentity.ProtocolMajor = 1;
  m_appIdentity.ProtocolMinor = 9;
  m_appIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyText(m_appIdentity.Manufacturer, "Quelm");
  CopyText(m_appIdentity.ProductFamily, "Velora TWAIN");
  CopyText(m_appIdentity.ProductName, "Test Tool");
}

LCID TWEngine::LanguageLcid(int code) { return LanguageOf(code).lcid; }

// The manager receives the identity when it opens, so the engine first drops to state 2, closing
// any source and the manager. The next open then presents the new language.
void TWEngine::SetLanguage(int code) {
  if (m_state > 2) DropToState(2);
  BuildAppIdentity(code);
}

// OnStateChange fires only on a real change. Repeated SetState calls with the current state are
// silent.
void TWEngine::SetState(int state) {
  if (state == m_state) return;
  m_state = state;
  OnStateChange(state);
}

HWND TWEngine::OwnerHandle() const { return m_owner ? m_owner->GetSafeHwnd() : HWND {}; }

// ---- Source manager -----------------------------------------------------------------------------

BOOL TWEngine::LoadDSM() {
  // The call succeeds at once when the library is already loaded. A missing path or a directory
  // fails before LoadLibrary is tried, and a library without DSM_Entry is unloaded again so state
  // 1 stays consistent.
  if (m_state > 1) return TRUE;
  const DWORD attributes = GetFileAttributesW(m_managerPath);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  m_module = LoadLibraryW(m_managerPath);
  if (!m_module) return FALSE;
  m_entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(m_module, "DSM_Entry"));
  if (!m_entry) {
    FreeLibrary(m_module);
    m_module = nullptr;
    return FALSE;
  }
  SetState(2);
  return TRUE;
}

BOOL TWEngine::UnloadDSM() {
  // This acts only at state 2. Above that it answers FALSE because the manager must be closed
  // first; below it there is nothing to unload, so it answers TRUE.
  if (m_state != 2) return m_state < 2;
  if (m_module) FreeLibrary(m_module);
  m_module = nullptr;
  m_entry = nullptr;
  SetState(1);
  return TRUE;
}

// Success is read back from the state that CallManager sets. A call made while a source is already
// open (state 4 or more) therefore answers FALSE.
BOOL TWEngine::OpenDSM() {
  if (m_state < 2 && !LoadDSM()) return FALSE;
  if (m_state == 2) {
    HWND owner = OwnerHandle();
    CallManager(DAT_PARENT, MSG_OPENDSM, &owner);
  }
  return m_state == 3;
}

// The result is state < 3. CloseSource only acts at states 5 and 4, so while a transfer is pending
// the source stays open and this answers FALSE.
BOOL TWEngine::CloseDSM() {
  CloseSource();
  if (m_state > 2) {
    HWND owner = OwnerHandle();
    CallManager(DAT_PARENT, MSG_CLOSEDSM, &owner);
  }
  return m_state < 3;
}

// ---- Calls --------------------------------------------------------------------------------------

BOOL TWEngine::CallManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  // The manager is always called with a null source identity in DG_CONTROL. The state only changes
  // when the call succeeds.
  if (!m_entry) return FALSE;
  {
    std::lock_guard<std::mutex> hold(ManagerLock());
    m_returnCode = m_entry(&m_appIdentity, nullptr, DG_CONTROL, dat, msg, data);
  }
  if (m_returnCode != TWRC_SUCCESS) {
    // A source that does not open is what a user meets as a scanner that does not start: the
    // observer hears why.
    if (dat == DAT_IDENTITY && msg == MSG_OPENDS && m_observer) {
      // GetConditionCode and GetManagerStatusText both call the manager, so the failing return
      // code is kept aside and put back. Callers and the observer then see the code of the failed
      // open.
      const TW_UINT16 rc = m_returnCode;
      const TW_UINT16 condition = GetConditionCode();
      const std::string text = GetManagerStatusText(condition);
      m_returnCode = rc;
      m_observer->OnTwainError(DG_CONTROL, dat, msg, rc, condition);
      if (!text.empty()) m_observer->OnTwainStatusText(text.c_str());
    }
    return FALSE;
  }
  // A successful MSG_OPENDS takes the engine from 3 to 4. Other manager messages leave the state
  // alone.
  if (msg == MSG_OPENDSM) SetState(3);
  else if (msg == MSG_CLOSEDSM) SetState(2);
  else if (msg == MSG_OPENDS) SetState(4);
  return TRUE;
}

BOOL TWEngine::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (!m_entry) return FALSE;
  TW_UINT16 rc;
  {
    std::lock_guard<std::mutex> hold(ManagerLock());
    rc = m_entry(&m_appIdentity, &m_sourceIdentity, dg, dat, msg, data);
  }
  m_returnCode = rc;
  // Only failure and cancel reach the observer. Codes such as TWRC_XFERDONE, TWRC_DSEVENT or
  // TWRC_CHECKSTATUS make no report.
  if (rc == TWRC_FAILURE || rc == TWRC_CANCEL) {
    const TW_UINT16 condition = GetConditionCode();
    m_returnCode = rc;
    if (m_observer) m_observer->OnTwainError(dg, dat, msg, rc, condition);
  }
  BOOL ok = rc == TWRC_SUCCESS;
  if (dg == DG_CONTROL) {
    if (dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
      const TW_UINT16 event = static_cast<TW_EVENT*>(data)->TWMessage;
      if (rc == TWRC_DSEVENT && event == MSG_XFERREADY) SetState(6);
      else if (rc == TWRC_DSEVENT && event == MSG_CLOSEDSREQ) SetState(5);
    } else if (dat == DAT_PENDINGXFERS) {
      // When ENDXFER succeeds with a non-zero Count, more images are waiting and the state goes
      // back to 6. A Count of zero ends the batch at 5, and any failed pending-transfer call at 6
      // or 7 also falls back to 5.
      if (msg == MSG_RESET && ok) SetState(5);
      else if (msg == MSG_ENDXFER && ok) SetState(static_cast<TW_PENDINGXFERS*>(data)->Count != 0 ? 6 : 5);
      else if (!ok && m_state > 5) SetState(5);
    } else if (dat == DAT_USERINTERFACE) {
      if (msg == MSG_DISABLEDS && ok) SetState(4);
      else if ((msg == MSG_ENABLEDS || msg == MSG_ENABLEDSUIONLY) && (ok || rc == TWRC_CHECKSTATUS)) {
        ok = TRUE;
        SetState(5);
      }
    } else if (dat == DAT_IDENTITY && msg == MSG_CLOSEDS && ok) {
      SetState(3);
    }
  } else if (dg == DG_IMAGE && msg == MSG_GET &&
             (dat == DAT_IMAGEMEMXFER || dat == DAT_IMAGENATIVEXFER || dat == DAT_IMAGEFILEXFER)) {
    // TWRC_XFERDONE is success for the caller. Success, done or cancel all mean a transfer began,
    // so the state becomes 7 and must be left with MSG_ENDXFER.
    if (rc == TWRC_XFERDONE) ok = TRUE;
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL) SetState(7);
  }
  return ok;
}

// Below state 3 there is no manager to ask, so the answer is TWCC_NODS. From state 4 the open
// source is asked, at state 3 the manager is asked, and a failed status call answers TWCC_BUMMER.
TW_UINT16 TWEngine::GetConditionCode() {
  if (m_state < 3 || !m_entry) return TWCC_NODS;
  TW_STATUS status {};
  TW_UINT16 rc;
  {
    std::lock_guard<std::mutex> hold(ManagerLock());
    rc = m_entry(&m_appIdentity, m_state >= 4 ? &m_sourceIdentity : nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  }
  return rc == TWRC_SUCCESS ? status.ConditionCode : TW_UINT16 {TWCC_BUMMER};
}

// The manager allocates UTF8string, and this method frees it whether or not it could be locked.
// The text is bounded by Size in case no terminator is present.
std::string TWEngine::GetManagerStatusText(TW_UINT16 condition) {
  if (m_state < 3 || !m_entry) return std::string();
  TW_STATUSUTF8 status {};
  status.Status.ConditionCode = condition;
  TW_UINT16 rc;
  {
    std::lock_guard<std::mutex> hold(ManagerLock());
    rc = m_entry(&m_appIdentity, nullptr, DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &status);
  }
  std::string text;
  if (rc == TWRC_SUCCESS && status.UTF8string) {
    if (const auto* bytes = static_cast<const char*>(GlobalLock(status.UTF8string))) {
      text.assign(bytes, strnlen(bytes, status.Size));
      GlobalUnlock(status.UTF8string);
    }
    GlobalFree(status.UTF8string);
  }
  return text;
}

// ---- Data source --------------------------------------------------------------------------------

BOOL TWEngine::OpenDefaultSource() {
  // The identity is zeroed so that no product name is given and the manager opens its default
  // source.
  if (m_state != 3) return FALSE;
  m_sourceIdentity = {};
  return CallManager(DAT_IDENTITY, MSG_OPENDS, &m_sourceIdentity);
}

// The name is truncated to fit the identity's ProductName field, and a name the manager does not
// know fails the open.
BOOL TWEngine::OpenSourceByName(const CString& name) {
  if (m_state != 3) return FALSE;
  m_sourceIdentity = {};
  const std::string text = name.ToUtf8();
  CopyText(m_sourceIdentity.ProductName, text.c_str());
  std::error_code error;
  // The folder is put back only when reading it succeeded; otherwise a stale or empty path could
  // be set.
  const std::filesystem::path folder = std::filesystem::current_path(error);
  const BOOL ok = CallManager(DAT_IDENTITY, MSG_OPENDS, &m_sourceIdentity);
  // A source may change the process's current folder while it opens.
  if (!error) std::filesystem::current_path(folder, error);
  return ok;
}

// At state 5 the source is first disabled (5 to 4) and then closed (4 to 3). At 6 or 7 neither
// call is made and the answer is FALSE.
BOOL TWEngine::CloseSource() {
  if (m_state == 5) CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
  if (m_state == 4) CallSource(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_sourceIdentity);
  return m_state < 4;
}

// Whatever state the engine had on entry is restored. The name stays empty when the user cancels
// or the manager does not open, and only a manager failure reports OnError(0).
CString TWEngine::SelectSource() {
  const int before = m_state;
  CString name;
  if (m_state < 3) OpenDSM();
  if (m_state == 3) {
    TW_IDENTITY identity {};
    CallManager(DAT_IDENTITY, MSG_GETDEFAULT, &identity);
    if (CallManager(DAT_IDENTITY, MSG_USERSELECT, &identity)) {
      CallManager(DAT_IDENTITY, MSG_GETDEFAULT, &identity);
      name = ProductName(identity);
    }
  } else {
    OnError(0);
  }
  DropToState(before);
  return name;
}

// Below state 3 the manager is opened just for this and then dropped back. If the open fails, the
// zeroed identity yields an empty name.
CString TWEngine::GetDefaultSourceName() {
  TW_IDENTITY identity {};
  if (m_state >= 3) {
    CallManager(DAT_IDENTITY, MSG_GETDEFAULT, &identity);
    return ProductName(identity);
  }
  const int before = m_state;
  if (OpenDSM()) CallManager(DAT_IDENTITY, MSG_GETDEFAULT, &identity);
  DropToState(before);
  return ProductName(identity);
}

// ---- Capabilities -------------------------------------------------------------------------------

BOOL TWEngine::SetCapOneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  // Capabilities are set only at state 4, before enabling. GHND gives a zeroed container, and the
  // container is freed after the call whatever the source answered.
  if (m_state != 4) {
    OnError(3);
    return FALSE;
  }
  TW_CAPABILITY capability {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
  if (!capability.hContainer) return FALSE;
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(capability.hContainer));
  one->ItemType = type;
  one->Item = value;
  GlobalUnlock(capability.hContainer);
  const BOOL ok = CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(capability.hContainer);
  return ok;
}

// The source allocates the container. It is copied, then freed, and answeredType reports the
// container type the source chose, which may differ from the one asked for. An empty or unlockable
// block answers FALSE.
BOOL TWEngine::ReadCapContainer(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 conType, TW_UINT16& answeredType,
                                std::vector<BYTE>& container) {
  container.clear();
  if (m_state < 4) {
    OnError(3);
    return FALSE;
  }
  TW_CAPABILITY capability {cap, conType, nullptr};
  if (!CallSource(DG_CONTROL, DAT_CAPABILITY, msg, &capability) || !capability.hContainer) return FALSE;
  const size_t size = GlobalSize(capability.hContainer);
  if (const auto* bytes = static_cast<const BYTE*>(GlobalLock(capability.hContainer))) {
    container.assign(bytes, bytes + size);
    GlobalUnlock(capability.hContainer);
  }
  GlobalFree(capability.hContainer);
  answeredType = capability.ConType;
  return !container.empty();
}

// The source sizes the container, so every item read is checked against the block it came in.
BOOL TWEngine::GetCapCurrent(TW_UINT16 cap, TW_UINT16 type, void* out) {
  TW_UINT16 conType = 0;
  std::vector<BYTE> container;
  if (!ReadCapContainer(cap, MSG_GETCURRENT, TWON_ONEVALUE, conType, container)) return FALSE;
  const size_t block = container.size();
  const size_t size = QVTwainItemSize(type);
  TW_UINT16 itemType = 0;
  const BYTE* item = nullptr;
  // TW_ONEVALUE's Item field is 4 bytes, so a block is accepted only if it holds at least that
  // many, even for a 2-byte type.
  if (conType == TWON_ONEVALUE && block >= offsetof(TW_ONEVALUE, Item) + std::max<size_t>(size, 4)) {
    const auto* one = reinterpret_cast<const TW_ONEVALUE*>(container.data());
    itemType = one->ItemType;
    item = container.data() + offsetof(TW_ONEVALUE, Item);
  } else if (conType == TWON_ENUMERATION && block >= offsetof(TW_ENUMERATION, ItemList)) {
    const auto* list = reinterpret_cast<const TW_ENUMERATION*>(container.data());
    const size_t itemSize = QVTwainItemSize(list->ItemType);
    // The current item is the one at CurrentIndex. With UINT16 items and CurrentIndex 2, end is
    // the list start + 6 and the item begins at the list start + 4.
    const size_t end = offsetof(TW_ENUMERATION, ItemList) + (static_cast<size_t>(list->CurrentIndex) + 1) * itemSize;
    if (list->CurrentIndex < list->NumItems && itemSize > 0 && end <= block) {
      itemType = list->ItemType;
      item = container.data() + end - itemSize;
    }
  }
  // Integer types up to TWTY_UINT32 of equal size are accepted for one another. An INT16 answer to
  // a UINT16 request is copied as is.
  const bool sameType = itemType == type ||
                        (itemType <= TWTY_UINT32 && type <= TWTY_UINT32 && QVTwainItemSize(itemType) == size);
  if (!item || size == 0 || !sameType) return FALSE;
  std::memcpy(out, item, size);
  return TRUE;
}

BOOL TWEngine::GetCapArrayUInt16(TW_UINT16 cap, std::vector<TW_UINT16>& items) {
  items.clear();
  TW_UINT16 conType = 0;
  std::vector<BYTE> container;
  if (!ReadCapContainer(cap, MSG_GETCURRENT, TWON_ARRAY, conType, container)) return FALSE;
  constexpr size_t head = offsetof(TW_ARRAY, ItemList);
  if (conType != TWON_ARRAY || container.size() < head) return FALSE;
  const auto* array = reinterpret_cast<const TW_ARRAY*>(container.data());
  // NumItems is checked against the bytes actually present, so a count larger than the block
  // fails. An array with zero items answers TRUE with an empty vector.
  if (array->ItemType != TWTY_UINT16 || array->NumItems > (container.size() - head) / sizeof(TW_UINT16)) return FALSE;
  items.resize(array->NumItems);
  if (!items.empty()) std::memcpy(items.data(), container.data() + head, items.size() * sizeof(TW_UINT16));
  return TRUE;
}

BOOL TWEngine::QueryCapSupport(TW_UINT16 cap, TW_UINT16& support) {
  TW_UINT16 conType = 0;
  std::vector<BYTE> container;
  if (!ReadCapContainer(cap, MSG_QUERYSUPPORT, TWON_ONEVALUE, conType, container)) return FALSE;
  if (conType != TWON_ONEVALUE || container.size() < sizeof(TW_ONEVALUE)) return FALSE;
  // Only the first two bytes of Item are read, as the support mask.
  std::memcpy(&support, container.data() + offsetof(TW_ONEVALUE, Item), sizeof support);
  return TRUE;
}

BOOL TWEngine::GetCapUInt16(TW_UINT16 cap, TW_UINT16& value) { return GetCapCurrent(cap, TWTY_UINT16, &value); }

BOOL TWEngine::GetCapFix32(TW_UINT16 cap, double& value) {
  TW_FIX32 fix {};
  if (!GetCapCurrent(cap, TWTY_FIX32, &fix)) return FALSE;
  // Same fixed-point rule as FIX32ToFloat: Whole 300 with Frac 0 gives 300.0.
  value = fix.Whole + fix.Frac / 65536.0;
  return TRUE;
}

// ---- States -------------------------------------------------------------------------------------

BOOL TWEngine::DropToState(int target) {
  // Each pass takes one step down, and a step that leaves the state unchanged ends the walk with
  // FALSE instead of looping. From 7 to 4: ENDXFER goes to 6 or 5, a RESET at 6 goes to 5, and
  // DISABLEDS goes to 4. Target 0 stops at state 1 with FALSE.
  while (m_state > target) {
    const int before = m_state;
    switch (m_state) {
    case 7:
      CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
      break;
    case 6:
      CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending);
      break;
    case 5: CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui); break;
    case 4: CloseSource(); break;
    case 3: CloseDSM(); break;
    case 2: UnloadDSM(); break;
    default: return FALSE;
    }
    if (m_state == before) return FALSE;
  }
  return TRUE;
}

// The enabling thread's message queue must exist before the source is enabled, or the source's
// first event would have nowhere to go.
static void MakeMessageQueue() {
  MSG msg {};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

BOOL TWEngine::EnableWith(TW_UINT16 msg, CWnd* window, TW_BOOL showUI, TW_BOOL modalUI) {
  // Enabling is allowed only from state 4. The transfer mechanism is set before the source is
  // enabled, and the result of that set is not checked. Success is judged by whether the state
  // reached 5.
  if (m_state != 4) return FALSE;
  MakeMessageQueue();
  SetTransferMechanismCap(m_mechanism);
  m_ui.ShowUI = showUI;
  m_ui.ModalUI = modalUI;
  m_ui.hParent = window ? window->GetSafeHwnd() : HWND {};
  CallSource(DG_CONTROL, DAT_USERINTERFACE, msg, &m_ui);
  return m_state == 5;
}

BOOL TWEngine::EnableSource(CWnd* window) {
  m_cancel = 0;  // a stop that came after the last batch had ended is not this one's
  // Cleared so that a close request arriving before any MSG_XFERREADY is taken as a scan that
  // produced no pages.
  m_transferOffered = 0;
  // ModalUI keeps whatever the last enable used; only ShowUI follows m_showUI.
  return EnableWith(MSG_ENABLEDS, window, static_cast<TW_BOOL>(m_showUI), m_ui.ModalUI);
}

// The settings-only interface is always shown, and always modally.
BOOL TWEngine::EnableSourceUIOnly(CWnd* window) { return EnableWith(MSG_ENABLEDSUIONLY, window, 1, 1); }

BOOL TWEngine::OpenAndEnable(CWnd* window, BOOL uiOnly) {
  if (!uiOnly) m_cancel = 0;
  // Each failure reports its step to OnError (0 manager, 1 source or negotiation, 2 enabling) and
  // returns to the entry state. An engine already at 4 skips the open and the negotiation. At 5 or
  // above nothing is done and the answer is TRUE.
  m_savedState = m_state;
  if (m_state < 3 && !OpenDSM()) {
    OnError(0);
    DropToState(m_savedState);
    return FALSE;
  }
  if (m_state == 3) {
    m_sourceIdentity.ProductName[0] = 0;
    m_sourceIdentity.Id = 0;
    if (!OpenDefaultSource() || !OnNegotiate()) {
      OnError(1);
      DropToState(m_savedState);
      return FALSE;
    }
  }
  if (m_state == 4 && !(uiOnly ? EnableSourceUIOnly(window) : EnableSource(window))) {
    OnError(2);
    DropToState(m_savedState);
    return FALSE;
  }
  return TRUE;
}

BOOL TWEngine::RunModal(CWnd* window) {
  HWND handle = window ? window->GetSafeHwnd() : HWND {};
  if (handle) EnableWindow(handle, FALSE);
  MSG msg {};
  // Peeking first means the loop re-checks the state every millisecond instead of blocking in
  // GetMessage. A WM_QUIT also ends the loop. The owner window is disabled for the duration and
  // re-enabled afterwards.
  while (m_state > 4) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageW(&msg, nullptr, 0, 0)) break;
      if (!ProcessEvent(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    } else {
      Sleep(1);
    }
  }
  if (handle) EnableWindow(handle, TRUE);
  return TRUE;
}

BOOL TWEngine::RunSetupDialog(CWnd* window) {
  if (!OpenAndEnable(window, TRUE)) return FALSE;
  m_uiShown = 1;
  // ProcessEvent sets m_settingsAccepted when the source sends MSG_CLOSEDSOK. The state is not
  // dropped here.
  m_settingsAccepted = 0;
  return RunModal(window);
}

BOOL TWEngine::RunUIAcquire(CWnd* window) {
  if (!OpenAndEnable(window, FALSE)) return FALSE;
  RunModal(window);
  // After the modal loop ends, the engine returns to the state it had before OpenAndEnable.
  DropToState(m_savedState);
  return TRUE;
}

// ---- Events -------------------------------------------------------------------------------------

BOOL TWEngine::SendEvent(TW_UINT16 msg) {
  return CallSource(DG_CONTROL, DAT_USERINTERFACE, msg, &m_ui);
}

BOOL TWEngine::ProcessEvent(MSG* msg) {
  // Below state 5 no source is enabled, so messages are not offered to it. The answer is TRUE only
  // when the source claimed the message.
  if (m_state < 5) return FALSE;
  TW_EVENT event {msg, MSG_NULL};
  CallSource(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  const BOOL handled = m_returnCode == TWRC_DSEVENT;
  switch (event.TWMessage) {
  // This runs the whole batch synchronously inside this call.
  case MSG_XFERREADY: OnTransferReady(); break;
  case MSG_CLOSEDSOK:
    m_settingsAccepted = 1;
    SendEvent(MSG_DISABLEDS);
    break;
  case MSG_CLOSEDSREQ:
    // Without its own interface, a source still at 5 that asks to close before offering any
    // transfer has ended the scan with no pages. That case is reported and abandoned; every other
    // case just disables the source.
    if (!m_ui.ShowUI && m_state == 5 && !m_transferOffered)
      EndScanWithoutPages();
    else
      SendEvent(MSG_DISABLEDS);
    break;
  default: break;
  }
  return handled;
}

void TWEngine::EndScanWithoutPages() {
  // The observer hears it as an enabling that was cancelled, together with the current condition
  // code.
  const TW_UINT16 condition = GetConditionCode();
  if (m_observer) m_observer->OnTwainError(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_CANCEL, condition);
  AbandonStartedScan();
}

void TWEngine::AbandonStartedScan() {
  // This acts only for a scan without interface, still at state 5, that has offered no transfer.
  // It drops to 4, runs the mechanism's failure hook and signals m_stopped.
  if (m_ui.ShowUI || m_state != 5 || m_transferOffered) return;
  DropToState(4);
  TransferFailed();
  m_stopped.Set();
}

void TWEngine::ProcessPendingEvents() {
  MSG msg {};
  // The queue is drained with PM_REMOVE only while the source is enabled. Once the state falls to
  // 4 or below, the remaining messages are left for the caller's loop.
  while (m_state > 4 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!ProcessEvent(&msg) && !OnThreadMessage(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// ---- Acquisition ---------------------------------------------------------------------------------

void TWEngine::TransferFailed() {
  // Any mechanism other than native or file, including an unknown value, gets the memory failure
  // hook.
  switch (m_mechanism) {
  case kNative: OnNativeTransferFailed(); break;
  case kFile: OnFileTransferFailed(); break;
  default: OnMemoryTransferFailed(); break;
  }
}

void TWEngine::OnTransferReady() {
  m_transferOffered = 1;
  do {
    // A stop asked for while the last image was handed over is seen before the next transfer.
    ProcessPendingEvents();
    if (m_state != 6) break;
    if (m_cancel) {
      // MSG_STOPFEEDER asks the source not to feed further pages. The transfer already pending is
      // still carried out.
      CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_STOPFEEDER, &m_pending);
      m_cancel = 0;
    }
    BOOL ok = FALSE;
    switch (m_mechanism) {
    case kNative: ok = DoNativeTransfer(); break;
    case kFile: ok = DoFileTransfer(); break;
    case kMemory: ok = DoMemoryTransfer(); break;
    // An unknown mechanism leaves ok FALSE and takes the failure path.
    default: break;
    }
    if (!ok) {
      DropToState(5);
      TransferFailed();
    }
    // A transfer that left the engine at state 7 ends the batch, dropping it to 5.
    if (m_state > 6) {
      DropToState(5);
      break;
    }
  } while (m_state == 6);
  // A source showing its own interface keeps it up after the batch for the user's next scan, and
  // asks to be closed (MSG_CLOSEDSREQ) when the user is done; disabling it here would take the
  // interface away after the first batch.
  if (!m_ui.ShowUI) DropToState(4);
  m_stopped.Set();
}

BOOL TWEngine::DoMemoryTransfer() {
  TW_SETUPMEMXFER setup {};
  TW_IMAGEINFO info {};
  // The order matters: buffer sizes first, then the image information, which OnImageInfo may
  // reject before any data moves. A buffer allocation failure reports a failed transfer.
  if (!CallSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup)) return FALSE;
  if (!CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) || !OnImageInfo(info)) return FALSE;
  TW_IMAGEMEMXFER xfer {};
  if (!AllocTransferBuffer(setup.MinBufSize, setup.MaxBufSize, setup.Preferred, &xfer.Memory)) {
    OnMemoryTransferDone(FALSE);
    return FALSE;
  }
  int rowsDone = 0;
  const TW_MEMORY memory = xfer.Memory;
  for (;;) {
    xfer = {};
    // Each GET must start from a cleared structure that carries the same buffer, because the
    // source fills in the other fields.
    xfer.Memory = memory;
    if (!CallSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer)) break;
    const bool done = m_returnCode == TWRC_XFERDONE;
    BOOL more;
    if (info.Compression != TWCP_NONE) {
      // Compressed strips carry no usable row position, so row 0 is passed until the last strip,
      // which receives ImageLength.
      more = OnMemoryBuffer(done ? info.ImageLength : 0, &xfer);
      if (done) rowsDone = info.ImageLength;
    } else {
      const int left = std::max(0, info.ImageLength - rowsDone);
      // Rows are clamped to those still owed. With ImageLength 100, 90 rows done and a strip of
      // 16, only 10 are delivered and 100 rows are done.
      xfer.Rows = std::min<TW_UINT32>(xfer.Rows, static_cast<TW_UINT32>(left));
      more = OnMemoryBuffer(rowsDone, &xfer);
      rowsDone += static_cast<int>(xfer.Rows);
      if (done) rowsDone = info.ImageLength;
    }
    if (done || !more) break;
  }
  FreeTransferBuffer(&xfer.Memory);
  // ENDXFER is sent however the loop ended. The transfer counts as good only when every row
  // arrived; a failed GET or a rejected row leaves rowsDone short.
  CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
  const BOOL ok = rowsDone == info.ImageLength;
  OnMemoryTransferDone(ok);
  ProcessPendingEvents();
  return ok;
}

BOOL TWEngine::OnMemoryBuffer(int row, TW_IMAGEMEMXFER* xfer) {
  const auto* data = static_cast<const BYTE*>(xfer->Memory.TheMem);
  for (TW_UINT32 i = 0; i < xfer->Rows; ++i)
    if (!OnMemoryRow(row + static_cast<int>(i), data + static_cast<size_t>(i) * xfer->BytesPerRow, xfer)) return FALSE;
  return TRUE;
}

BOOL TWEngine::AllocTransferBuffer(TW_UINT32 /*minSize*/, TW_UINT32 /*maxSize*/, TW_UINT32 preferred, TW_MEMORY* memory) {
  // Exactly Preferred bytes are allocated as application-owned pointer memory. A Preferred of
  // zero, or a failed allocation, answers FALSE.
  void* block = preferred ? ::operator new(preferred, std::nothrow) : nullptr;
  if (!block) return FALSE;
  memory->Flags = TWMF_APPOWNS | TWMF_POINTER;
  memory->Length = preferred;
  memory->TheMem = block;
  return TRUE;
}

void TWEngine::FreeTransferBuffer(TW_MEMORY* memory) {
  ::operator delete(memory->TheMem);
  memory->TheMem = nullptr;
}

BOOL TWEngine::DoNativeTransfer() {
  TW_HANDLE dib {};
  // A transfer counts only when it ends in TWRC_XFERDONE. Any handle the source returned with
  // another result is freed here.
  const BOOL ok = CallSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib) && m_returnCode == TWRC_XFERDONE;
  if (!ok) {
    if (dib) GlobalFree(dib);
    return FALSE;
  }
  // The transfer is ended and queued events are handled before the image is handed on, so
  // OnNativeImage runs with the engine already at 6 or 5.
  if (m_state == 7) CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
  ProcessPendingEvents();
  OnNativeImage(dib);
  return TRUE;
}

// By default the image is freed. An override takes ownership of the handle instead.
void TWEngine::OnNativeImage(HGLOBAL dib) { GlobalFree(dib); }

BOOL TWEngine::DoFileTransfer() {
  TW_SETUPFILEXFER setup {};
  if (!CallSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup)) return FALSE;
  int format = setup.Format;
  // OnGetTransferFile sees the source's proposed format and setup and may change both, for example
  // the file name, before they are set back. Returning FALSE aborts the transfer.
  if (!OnGetTransferFile(format, &setup)) return FALSE;
  setup.Format = static_cast<TW_UINT16>(format);
  if (!CallSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup)) return FALSE;
  TW_UINT32 unused = 0;
  if (!CallSource(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &unused)) {
    OnFileTransferDone(nullptr);
    return FALSE;
  }
  CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
  ProcessPendingEvents();
  // The file name is passed on success. A failed GET passes nullptr instead.
  OnFileTransferDone(setup.FileName);
  return TRUE;
}
