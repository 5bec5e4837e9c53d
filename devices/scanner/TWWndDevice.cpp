// TWWnd: what the virtual scanner asks of the source outside a transfer: model and serial number,
// the settings dialog and settings block, cameras, transfer order, paper source, profiles and the
// warm-up message, and the acquisition through the source's own interface.
//
// Everything the source hands back is read only as far as the block it came in: texts are bounded
// by their fields, lists by the size of their global block.
#include "devices/scanner/TWWnd.h"

#include "platform/core/globalmem.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// The source's own data argument types and capabilities.
constexpr TW_UINT16 kModelStringDat = 0x8005;   // MSG_GET into a TW_STR255
constexpr TW_UINT16 kProfileListDat = 0x8007;   // MSG_GET into a TW_HANDLE of TW_PROFILES entries
constexpr TW_UINT16 kCameraEnabledCap = 0x801D;  // TWTY_BOOL, of the selected camera
constexpr TW_UINT16 kTransferOrderCap = 0x801E;  // array of TWTY_UINT16
constexpr TW_UINT16 kPaperSourceCap = 0x802C;
constexpr TW_UINT16 kColorFlagCap = 0x802E;  // TWTY_BOOL, of the selected colour camera
constexpr TW_UINT16 kWarmupMessageCap = 0x806C;
constexpr TW_UINT16 kCurrentProfileCap = 0x809F;
constexpr TW_UINT16 kNoProfile = 0xFFFF;

constexpr const char* kCameraFolders[VSCAMERA_INFO::kCameras] = {
    "/Camera_Color_Top", "/Camera_Color_Bottom", "/Camera_Bitonal_Top", "/Camera_Bitonal_Bottom"};

template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A damaged entry may lack the NUL of a text; the copy handed on always has one.
template <size_t N>
void TerminateField(char (&field)[N]) {
  if (strnlen(field, N) == N) field[N - 1] = 0;
}

}  // namespace

void TWWnd::GlobalDeleter::operator()(void* block) const { GlobalFree(block); }

BOOL TWWnd::GetScannerModel(CString& model) {
  model = u"Unknown";
  if (!BringUpSource()) return FALSE;
  const std::string version = FieldText(GetSourceIdentity().Version.Info);
  if (version.find("VXR") == std::string::npos) return TRUE;
  CString name;
  if (version.size() > 5 && (version[5] == '5' || version[5] == '6')) {
    char text[sizeof(TW_STR255)] = {};
    if (CallSource(DG_CONTROL, kModelStringDat, MSG_GET, text)) name = CString::FromUtf8(FieldText(text));
  } else if (version.size() > 5 && version[5] == '4') {
    TW_IDENTITY identity {};
    if (CallSource(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity)) name = CString::FromUtf8(FieldText(identity.ProductName));
  }
  model = CString(u"QUELM ") + (name.IsEmpty() ? CString(u"Unknown") : name);
  return TRUE;
}

BOOL TWWnd::GetSerialNumber(CString& serial) {
  serial.Empty();
  char text[sizeof(TW_STR255)] = {};
  if (!BringUpSource() || !GetCapCurrent(CAP_SERIALNUMBER, TWTY_STR255, text)) return FALSE;
  serial = CString::FromUtf8(std::string(text, strnlen(text, sizeof text - 1)));
  return TRUE;
}

int TWWnd::RunSetup(CWnd* parent) {
  if (!BringUpSource()) return -1;
  SetMechanism(kMemory);
  if (!RunSetupDialog(parent)) return -1;
  return SettingsAccepted() ? 1 : 0;
}

BOOL TWWnd::GetSettings(void*& data, int& length) {
  data = nullptr;
  length = 0;
  TW_CUSTOMDSDATA custom {};
  if (!BringUpSource() || !CallSource(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &custom) || !custom.hData) return FALSE;
  const SIZE_T held = GlobalSize(custom.hData);
  if (held == 0 || custom.InfoLength > held || custom.InfoLength > INT_MAX) {
    GlobalFree(custom.hData);
    return FALSE;
  }
  data = custom.hData;
  length = static_cast<int>(custom.InfoLength);
  return TRUE;
}

BOOL TWWnd::SetSettings(const void* data, int length) {
  if (!data || length <= 0 || !BringUpSource()) return FALSE;
  // A global block (as GetSettings answers) is recognised by the live-handle check of GlobalSize.
  auto* handle = const_cast<void*>(data);
  const SIZE_T held = GlobalSize(handle);
  if (held != 0 && held < static_cast<SIZE_T>(length)) return FALSE;
  std::unique_ptr<void, GlobalDeleter> copy(GlobalAlloc(GHND, static_cast<SIZE_T>(length)));
  if (!copy) return FALSE;
  const void* bytes = held ? GlobalLock(handle) : data;
  if (!bytes) return FALSE;
  std::memcpy(GlobalLock(copy.get()), bytes, static_cast<size_t>(length));
  GlobalUnlock(copy.get());
  if (held) GlobalUnlock(handle);
  m_settings = std::move(copy);
  TW_CUSTOMDSDATA custom {static_cast<TW_UINT32>(length), m_settings.get()};
  return CallSource(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &custom);
}

// ---- Cameras ------------------------------------------------------------------------------------

BOOL TWWnd::SelectCamera(int index) {
  TW_FILESYSTEM folder {};
  std::strncpy(folder.InputName, kCameraFolders[index], sizeof folder.InputName - 1);
  return CallSource(DG_CONTROL, DAT_FILESYSTEM, MSG_CHANGEDIRECTORY, &folder);
}

BOOL TWWnd::ReadCameraEnabled(int index, TW_UINT16& enabled) {
  enabled = 0;
  return SelectCamera(index) && GetCapCurrent(kCameraEnabledCap, TWTY_BOOL, &enabled);
}

BOOL TWWnd::GetEnabledCameras(BYTE& mask) {
  if (m_cameraMask != 255) {
    mask = m_cameraMask;
    return TRUE;
  }
  mask = 0;
  if (GetState() > 4 || !BringUpSource()) return FALSE;
  bool answered = false;
  for (int i = 0; i < VSCAMERA_INFO::kCameras; ++i) {
    TW_UINT16 enabled = 0;
    if (!ReadCameraEnabled(i, enabled)) continue;
    answered = true;
    if (enabled) mask |= static_cast<BYTE>(1 << i);
  }
  // A source without cameras leaves nothing cached.
  if (!answered) return FALSE;
  m_cameraMask = mask;
  return TRUE;
}

BOOL TWWnd::SetEnabledCameras(BYTE mask) {
  if (GetState() != 4) {
    m_cameraMask = mask;
    return TRUE;
  }
  if (mask == 255) return TRUE;
  m_cameraMask = mask;
  BOOL ok = TRUE;
  for (int i = 0; i < VSCAMERA_INFO::kCameras; ++i)
    if (!SelectCamera(i) || !SetCapOneValue(kCameraEnabledCap, TWTY_BOOL, (mask >> i) & 1)) ok = FALSE;
  return ok;
}

BOOL TWWnd::GetCameraInfo(VSCAMERA_INFO& info) {
  info = VSCAMERA_INFO {};
  TW_UINT16 duplex = 0;
  if (!BringUpSource() || !GetCapCurrent(CAP_DUPLEXENABLED, TWTY_BOOL, &duplex)) return FALSE;
  for (VSCAMERA_BLOCK& camera : info.cameras) camera.bDuplexEnabled = duplex;
  for (int i = 0; i < VSCAMERA_INFO::kCameras; ++i) {
    VSCAMERA_BLOCK& camera = info.cameras[i];
    TW_UINT16 enabled = 0;
    if (!ReadCameraEnabled(i, enabled)) continue;
    camera.bEnabled = enabled;
    GetCapFix32(ICAP_XRESOLUTION, camera.dXResolution);
    GetCapFix32(ICAP_YRESOLUTION, camera.dYResolution);
    if (i == 0) GetCapUInt16(ICAP_UNITS, camera.wUnits);
    if (i == VSCAMERA_INFO::kColorTop || i == VSCAMERA_INFO::kColorBottom) {
      TW_UINT16 flag = 0;
      if (GetCapCurrent(kColorFlagCap, TWTY_BOOL, &flag)) camera.bColorFlag = flag;
    }
  }
  for (int i = 1; i < VSCAMERA_INFO::kCameras; ++i) info.cameras[i].wUnits = info.cameras[0].wUnits;
  return TRUE;
}

// ---- Other capabilities ---------------------------------------------------------------------------

BOOL TWWnd::GetTransferOrder(WORD& order) {
  order = 0;
  std::vector<TW_UINT16> items;
  if (!BringUpSource() || !GetCapArrayUInt16(kTransferOrderCap, items) || items.size() < 2) return FALSE;
  if (items[0] == 6 && items[1] == 0) return TRUE;
  if (items[0] == 0 && items[1] == 6) {
    order = 1;
    return TRUE;
  }
  return FALSE;
}

BOOL TWWnd::GetPaperSource(int& source) {
  TW_UINT16 value = 0;
  if (!BringUpSource() || !GetCapUInt16(kPaperSourceCap, value)) {
    source = 4;
    return FALSE;
  }
  source = value;
  return TRUE;
}

BOOL TWWnd::EnableWarmupMsg(BOOL enable) {
  return GetState() >= 4 && SetCapOneValue(kWarmupMessageCap, TWTY_BOOL, enable ? 1 : 0);
}

// ---- Profiles -----------------------------------------------------------------------------------

BOOL TWWnd::ReadProfiles(std::vector<TW_PROFILES>& list) {
  list.clear();
  TW_HANDLE block {};
  if (!BringUpSource() || !CallSource(DG_CONTROL, kProfileListDat, MSG_GET, &block) || !block) return FALSE;
  const SIZE_T size = GlobalSize(block);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  // Only whole entries inside the block count, whether or not the end mark is among them.
  for (SIZE_T offset = 0; bytes && size - offset >= sizeof(TW_PROFILES); offset += sizeof(TW_PROFILES)) {
    TW_PROFILES entry;
    std::memcpy(&entry, bytes + offset, sizeof entry);
    if (entry.Name[0] == 0 || entry.Text[0] == 0) break;
    TerminateField(entry.Key);
    TerminateField(entry.Name);
    TerminateField(entry.Text);
    list.push_back(entry);
  }
  if (bytes) GlobalUnlock(block);
  GlobalFree(block);
  return bytes != nullptr;
}

BOOL TWWnd::GetProfileList(CArray<TW_PROFILES>& list) {
  list.RemoveAll();
  std::vector<TW_PROFILES> profiles;
  if (!ReadProfiles(profiles)) return FALSE;
  for (const TW_PROFILES& entry : profiles) list.Add(entry);
  return TRUE;
}

BOOL TWWnd::GetCurProfile(CString& key, CString& name, CString& text) {
  TW_UINT16 number = kNoProfile;
  std::vector<TW_PROFILES> profiles;
  if (!BringUpSource() || !GetCapUInt16(kCurrentProfileCap, number) || number == kNoProfile ||
      !ReadProfiles(profiles))
    return FALSE;
  for (const TW_PROFILES& entry : profiles) {
    if (entry.Number != number) continue;
    key = CString::FromUtf8(entry.Key);
    name = CString::FromUtf8(entry.Name);
    text = CString::FromUtf8(entry.Text);
    return TRUE;
  }
  return FALSE;
}

BOOL TWWnd::SetCurProfile(const CString& text, BOOL byName) {
  const std::string wanted = text.ToUtf8();
  std::vector<TW_PROFILES> profiles;
  if (!ReadProfiles(profiles)) return FALSE;
  for (const TW_PROFILES& entry : profiles)
    if ((byName ? entry.Name : entry.Key) == wanted)
      return entry.Number != kNoProfile && SetCapOneValue(kCurrentProfileCap, TWTY_UINT16, entry.Number);
  return FALSE;
}

// ---- The source's own interface -------------------------------------------------------------------

// This window is never shown, so the caller's window is the parent the source gets (and the window
// disabled while the source's interface is up) rather than this window's parent.
BOOL TWWnd::RunUIRequest(CWnd* parent) {
  if (!BringUpSource()) return FALSE;
  SetCapOneValue(ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE);
  SetUnits(0);
  SetShowUI(TRUE);
  SetMechanism(kNative);
  SetTransferCount(-1);
  return RunUIAcquire(parent);
}
