// The test source manager (see TestSourceManager.h). One source; events of an enabled source wake
// the enabling thread with a thread message, and MSG_PROCESSEVENT then reports them one at a time.
#include "TestSourceManager.h"

#include "platform/core/globalmem.h"
#include "platform/core/thread.h"
#include "platform/ui/win/winuser.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

// All state of the single manager, shared by every call. The table is also reached by tests
// through TestSourceManagerTable. The events queue is drained one entry per DAT_EVENT call.
// eventThread is the thread of the last enable and receives the wake messages. pendingCount is 1
// from an enable until the next DAT_PENDINGXFERS call.
struct Session {
  TestSourceTable table;
  bool sourceOpen { false };
  TW_UINT16 condition { TWCC_SUCCESS };
  std::deque<TW_UINT16> events;
  DWORD eventThread { 0 };
  TW_UINT16 pendingCount { 0 };
  bool showUI { false };  // enabled with its interface
};

Session& TheSession() {
  // A function-local static, so the session is built on the first call from either entry point.
  static Session session;
  return session;
}

// DAT_EVENT answers TWRC_DSEVENT for this message even when the queue is empty, so the engine does
// not pass the wake on.
constexpr UINT kWakeMessage = 0x0400 + 0x77;  // a thread message of our own

TW_UINT16 Fail(Session& s, TW_UINT16 condition) {
  // The condition outlives the failure: nothing resets it on success, so DAT_STATUS reports the
  // last failure seen.
  s.condition = condition;
  return TWRC_FAILURE;
}

void Describe(const TestSourceTable& table, TW_IDENTITY& identity) {
  // Zeroing the identity first keeps every string copied with a size-minus-one strncpy terminated.
  std::memset(&identity, 0, sizeof identity);
  identity.Id = 1;
  identity.Version.MajorNum = 1;
  std::strncpy(identity.Version.Info, table.versionInfo.c_str(), sizeof identity.Version.Info - 1);
  identity.ProtocolMajor = 1;
  identity.ProtocolMinor = 9;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  std::strncpy(identity.Manufacturer, "Test", sizeof identity.Manufacturer - 1);
  std::strncpy(identity.ProductName, table.productName.c_str(), sizeof identity.ProductName - 1);
}

HGLOBAL BlockOf(const void* bytes, size_t size) {
  // GHND gives a zero-filled movable block. For size 0 the block is allocated but nothing is
  // copied; a null result is returned as it is.
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (block && size) {
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
  }
  return block;
}

TW_UINT16 OneValue(TW_CAPABILITY& capability, TW_UINT16 type, TW_UINT32 value) {
  TW_ONEVALUE one {type, value};
  capability.ConType = TWON_ONEVALUE;
  // The caller owns the new container.
  capability.hContainer = BlockOf(&one, sizeof one);
  return TWRC_SUCCESS;
}

// Copies the raw bits of the fixed-point value into the 32-bit item, with no conversion.
TW_UINT32 Fix(const TW_FIX32& fix) {
  TW_UINT32 value = 0;
  std::memcpy(&value, &fix, sizeof fix);
  return value;
}

TW_UINT16 Capability(Session& s, TW_UINT16 msg, TW_CAPABILITY& capability) {
  TestSourceTable& t = s.table;
  const TW_UINT16 cap = capability.Cap;
  // Null until DAT_FILESYSTEM selects a camera, and again after the source is closed (index -1).
  const TestCamera* camera = s.table.selectedCamera >= 0 ? &t.cameras[t.selectedCamera] : nullptr;
  // MSG_SET only stores the two capabilities below. Any other capability is accepted and ignored,
  // with success.
  if (msg == MSG_SET) {
    if (cap == 0x801D) {
      // Setting a camera capability before any camera is chosen is a sequence error.
      if (!camera) return Fail(s, TWCC_SEQERROR);
      const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(capability.hContainer));
      t.cameras[t.selectedCamera].enabled = static_cast<TW_UINT16>(one->Item);
      GlobalUnlock(capability.hContainer);
    }
    if (cap == 0x809F) {
      const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(capability.hContainer));
      t.currentProfile = static_cast<TW_UINT16>(one->Item);
      GlobalUnlock(capability.hContainer);
    }
    return TWRC_SUCCESS;
  }
  if (msg == MSG_QUERYSUPPORT) {
    const auto found = t.support.find(cap);
    if (found == t.support.end()) return Fail(s, TWCC_CAPUNSUPPORTED);
    return OneValue(capability, TWTY_INT32, static_cast<TW_UINT32>(found->second));
  }
  // Every message other than set, query-support, get and get-current fails as a bad operation.
  if (msg != MSG_GET && msg != MSG_GETCURRENT) return Fail(s, TWCC_CAPBADOPERATION);
  switch (cap) {
  case CAP_SERIALNUMBER: {
    if (!t.serialNumber) break;
    const size_t head = offsetof(TW_ONEVALUE, Item);
    // The container is either a bare TW_ONEVALUE or one holding a full TW_STR255. The serial is
    // cut to whatever room is left after the item offset, so the short form holds only the first
    // sizeof(TW_ONEVALUE) minus that offset bytes.
    std::vector<BYTE> block(t.shortSerialContainer ? sizeof(TW_ONEVALUE) : head + sizeof(TW_STR255), 0);
    const TW_UINT16 type = TWTY_STR255;
    std::memcpy(block.data(), &type, sizeof type);
    std::memcpy(block.data() + head, t.serialNumber->data(), std::min(t.serialNumber->size(), block.size() - head));
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = BlockOf(block.data(), block.size());
    return TWRC_SUCCESS;
  }
  case CAP_DUPLEXENABLED:
    if (t.duplex) return OneValue(capability, TWTY_BOOL, *t.duplex);
    break;
  case 0x801D:
    if (camera) return OneValue(capability, TWTY_BOOL, camera->enabled);
    break;
  case 0x802E:
    if (camera) return OneValue(capability, TWTY_BOOL, camera->colorFlag);
    break;
  case ICAP_XRESOLUTION:
    if (camera) return OneValue(capability, TWTY_FIX32, Fix(camera->xResolution));
    break;
  case ICAP_YRESOLUTION:
    if (camera) return OneValue(capability, TWTY_FIX32, Fix(camera->yResolution));
    break;
  // Units are the only value answered whatever the table holds.
  case ICAP_UNITS: return OneValue(capability, TWTY_UINT16, t.units);
  case 0x802C:
    if (t.paperSource) return OneValue(capability, TWTY_UINT16, *t.paperSource);
    break;
  case 0x809F:
    if (t.currentProfile) return OneValue(capability, TWTY_UINT16, *t.currentProfile);
    break;
  case 0x801E: {
    if (!t.transferOrderType) break;
    const size_t head = offsetof(TW_ARRAY, ItemList);
    std::vector<BYTE> block(head + t.transferOrder.size() * sizeof(TW_UINT16));
    TW_ARRAY array {};
    array.ItemType = *t.transferOrderType;
    // NumItems may be a claimed count that differs from the items actually stored. The block is
    // always sized from the stored items.
    array.NumItems = t.transferOrderClaimed ? t.transferOrderClaimed : static_cast<TW_UINT32>(t.transferOrder.size());
    std::memcpy(block.data(), &array, head);
    if (!t.transferOrder.empty())
      std::memcpy(block.data() + head, t.transferOrder.data(), t.transferOrder.size() * sizeof(TW_UINT16));
    capability.ConType = TWON_ARRAY;
    capability.hContainer = BlockOf(block.data(), block.size());
    return TWRC_SUCCESS;
  }
  default: break;
  }
  // Every case that breaks out, because its value is unset or no camera is chosen, ends here as
  // unsupported.
  return Fail(s, TWCC_CAPUNSUPPORTED);
}

void Wake(Session& s) { PostThreadMessageW(s.eventThread, kWakeMessage, 0, 0); }

TW_UINT16 UserInterface(Session& s, TW_UINT16 msg, const TW_USERINTERFACE& ui) {
  // Disabling drops any events that were never delivered.
  if (msg == MSG_DISABLEDS) {
    s.events.clear();
    return TWRC_SUCCESS;
  }
  if (s.table.enableFails) return Fail(s, TWCC_OPERATIONERROR);
  s.eventThread = GetCurrentThreadId();
  // Every enable is logged, and later wake messages go to the thread that enabled last.
  s.table.enablingThreads.push_back(s.eventThread);
  s.table.enableParent = static_cast<HWND>(ui.hParent);
  // Only a full enable with ShowUI counts as interface mode; a UI-only enable does not.
  s.showUI = ui.ShowUI && msg == MSG_ENABLEDS;
  // A quiet enable succeeds with no event queued, so no transfer is ever offered.
  if (s.table.enableQuietly) return TWRC_SUCCESS;
  // A UI-only enable queues the table's settingsClose message; any other enable queues
  // MSG_XFERREADY.
  s.events.push_back(msg == MSG_ENABLEDSUIONLY ? s.table.settingsClose : TW_UINT16 {MSG_XFERREADY});
  s.pendingCount = 1;
  Wake(s);
  return TWRC_SUCCESS;
}

TW_UINT16 SourceEntry(Session& s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  TestSourceTable& t = s.table;
  if (dg == DG_CONTROL) {
    switch (dat) {
    case DAT_CAPABILITY: return Capability(s, msg, *static_cast<TW_CAPABILITY*>(data));
    case DAT_USERINTERFACE: return UserInterface(s, msg, *static_cast<TW_USERINTERFACE*>(data));
    case DAT_EVENT: {
      auto* event = static_cast<TW_EVENT*>(data);
      event->TWMessage = MSG_NULL;
      const auto* message = static_cast<const MSG*>(event->pEvent);
      // With the queue empty, only the wake message is claimed as the source's own, and it carries
      // MSG_NULL.
      if (s.events.empty()) return message && message->message == kWakeMessage ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
      event->TWMessage = s.events.front();
      s.events.pop_front();
      return TWRC_DSEVENT;
    }
    case DAT_PENDINGXFERS: {
      auto* pending = static_cast<TW_PENDINGXFERS*>(data);
      // With its interface up, the source asks to be closed once its one batch is over, as after
      // the user's Close.
      if (s.pendingCount && s.showUI) {
        s.events.push_back(MSG_CLOSEDSREQ);
        Wake(s);
      }
      // Count is always 0 here, so every transfer ends its batch; the close request is queued only
      // once per enable.
      s.pendingCount = 0;
      pending->Count = 0;
      return TWRC_SUCCESS;
    }
    case DAT_FILESYSTEM: {
      if (msg != MSG_CHANGEDIRECTORY) return Fail(s, TWCC_BADPROTOCOL);
      static const char* const folders[] = {"/Camera_Color_Top", "/Camera_Color_Bottom", "/Camera_Bitonal_Top",
                                            "/Camera_Bitonal_Bottom"};
      const auto* folder = static_cast<const TW_FILESYSTEM*>(data);
      const std::string name(folder->InputName, strnlen(folder->InputName, sizeof folder->InputName));
      // The four folder names map in order onto cameras 0 to 3. An unknown name, or a camera
      // marked unselectable, fails with a bad value.
      for (int i = 0; i < 4; ++i)
        if (name == folders[i] && t.cameras[i].selectable) {
          t.selectedCamera = i;
          return TWRC_SUCCESS;
        }
      return Fail(s, TWCC_BADVALUE);
    }
    case DAT_CUSTOMDSDATA: {
      auto* custom = static_cast<TW_CUSTOMDSDATA*>(data);
      if (msg == MSG_SET) {
        const SIZE_T held = GlobalSize(custom->hData);
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(custom->hData));
        // A declared length larger than the block, or a block that cannot be locked, fails before
        // anything is stored.
        if (!bytes || custom->InfoLength > held) return Fail(s, TWCC_BADVALUE);
        t.settingsReceived.assign(bytes, bytes + custom->InfoLength);
        GlobalUnlock(custom->hData);
        return TWRC_SUCCESS;
      }
      if (!t.customData) return Fail(s, TWCC_BADPROTOCOL);
      custom->hData = BlockOf(t.customData->data(), t.customData->size());
      // InfoLength may be a claimed length that differs from the bytes actually handed out.
      custom->InfoLength = t.customDataClaimed ? t.customDataClaimed : static_cast<TW_UINT32>(t.customData->size());
      return TWRC_SUCCESS;
    }
    case 0x8005: {
      if (!t.modelString) return Fail(s, TWCC_BADPROTOCOL);
      auto* text = static_cast<char*>(data);
      // The caller's buffer is treated as a TW_STR255.
      std::strncpy(text, t.modelString->c_str(), sizeof(TW_STR255) - 1);
      return TWRC_SUCCESS;
    }
    case 0x8007: {
      if (!t.profileBlock) return Fail(s, TWCC_BADPROTOCOL);
      *static_cast<TW_HANDLE*>(data) = BlockOf(t.profileBlock->data(), t.profileBlock->size());
      return TWRC_SUCCESS;
    }
    default: return Fail(s, TWCC_BADPROTOCOL);
    }
  }
  // Native transfer is the only image operation served. It finishes in one call with
  // TWRC_XFERDONE.
  if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
    // A 1 x 1 bitmap of 24 bits.
    BYTE dib[44] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    *static_cast<TW_HANDLE*>(data) = BlockOf(dib, sizeof dib);
    return TWRC_XFERDONE;
  }
  return Fail(s, TWCC_BADPROTOCOL);
}

TW_UINT16 ManagerEntry(Session& s, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  switch (dat) {
  case DAT_PARENT: return TWRC_SUCCESS;
  case DAT_STATUS: static_cast<TW_STATUS*>(data)->ConditionCode = s.condition; return TWRC_SUCCESS;
  case DAT_IDENTITY: {
    auto* identity = static_cast<TW_IDENTITY*>(data);
    switch (msg) {
    case MSG_GET:
    case MSG_GETDEFAULT: Describe(s.table, *identity); return TWRC_SUCCESS;
    case MSG_OPENDS: {
      const std::string wanted(identity->ProductName, strnlen(identity->ProductName, sizeof identity->ProductName));
      // An empty product name opens the one source; any other name than the table's fails with no
      // source.
      if (!wanted.empty() && wanted != s.table.productName) return Fail(s, TWCC_NODS);
      Describe(s.table, *identity);
      s.sourceOpen = true;
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
      s.sourceOpen = false;
      // Closing also clears the camera selection, so camera capabilities fail again until a new
      // DAT_FILESYSTEM call.
      s.table.selectedCamera = -1;
      return TWRC_SUCCESS;
    default: return Fail(s, TWCC_BADPROTOCOL);
    }
  }
  default: return Fail(s, TWCC_BADPROTOCOL);
  }
}

}  // namespace

extern "C" {

// Exported with C linkage so tests can reach and adjust the table this manager answers from.
__attribute__((visibility("default"))) TestSourceTable* TestSourceManagerTable() { return &TheSession().table; }

__attribute__((visibility("default"))) TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG,
                                                          TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  Session& s = TheSession();
  // The recursive lock is held for the whole call.
  std::lock_guard<std::recursive_mutex> hold(s.table.lock);
  // Each call is logged before any check, failed ones too. The capability is recorded for every
  // capability call, and its value only for a set that carries a container.
  TestTriplet call {DG, DAT, MSG, 0, 0};
  if (DAT == DAT_CAPABILITY && pData) {
    const auto* capability = static_cast<const TW_CAPABILITY*>(pData);
    call.cap = capability->Cap;
    if (MSG == MSG_SET && capability->hContainer) {
      call.value = static_cast<const TW_ONEVALUE*>(GlobalLock(capability->hContainer))->Item;
      GlobalUnlock(capability->hContainer);
    }
  }
  s.table.calls.push_back(call);
  // Routing: a missing origin or missing data fails first. A call with no destination, or an
  // identity call other than MSG_GET, goes to the manager, and status always does. Anything else
  // needs an open source. An identity get then describes the source, and the rest go to the
  // source.
  if (!pOrigin || (!pData && DAT != DAT_PARENT)) return Fail(s, TWCC_BADVALUE);
  if (!pDest || (DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG != MSG_GET)) return ManagerEntry(s, DAT, MSG, pData);
  if (DG == DG_CONTROL && DAT == DAT_STATUS) return ManagerEntry(s, DAT, MSG, pData);
  if (!s.sourceOpen) return Fail(s, TWCC_BADDEST);
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY) return ManagerEntry(s, DAT, MSG, pData);
  return SourceEntry(s, DG, DAT, MSG, pData);
}
}
