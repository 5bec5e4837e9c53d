// A plug-in for the tests of the plug-in services. It offers every named entry of every plug-in
// kind, reports the type and versions it is built with, records what it receives and answers as
// a test asks. Build definitions:
//   PLUGIN_TYPE, PLUGIN_SHELL_VERSION, PLUGIN_API_VERSION  what QVAPI_GETINFO reports
//   PLUGIN_INFO_SIZE    the size QVAPI_GETINFO asks for
//   PLUGIN_REFUSED      a named entry that QVAPI_GETPROCADDRESS refuses
//   PLUGIN_NO_CLOSE     leaves out the export QVAPI_CLOSESESSION
//   PLUGIN_NO_SESSION   QVAPI_OPENSESSION fails
//   PLUGIN_DEPENDENCY   the plug-in needs libqvtestdep.so
//   PLUGIN_OWN_UI, PLUGIN_DEFAULT_UI  the interface modes QVCFGACI.GetSupportedUIMode reports (1, 1)
//   PLUGIN_BEGINUI_FAILS  QVCFGACI.BeginUI answers FALSE
//   PLUGIN_NAME         the name QVAPI_GETINFOEX reports ("Test plug-in")
//   PLUGIN_NO_INFOEX    QVAPI_GETINFOEX fails

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "devices/plugins/QVACI.h"
#include "devices/plugins/QVAPIRecords.h"
#include "devices/plugins/tests/TestPluginProbe.h"
#include "platform/core/globalmem.h"

#ifndef PLUGIN_TYPE
// Each build definition falls back to what the regular plug-in reports, so a variant build sets
// only what it changes.
#define PLUGIN_TYPE QVAPI_TYPE_TST
#endif
#ifndef PLUGIN_SHELL_VERSION
#define PLUGIN_SHELL_VERSION QVAPI_SHELL_VERSION
#endif
#ifndef PLUGIN_API_VERSION
#define PLUGIN_API_VERSION QVAPI_API_VERSION
#endif
#ifndef PLUGIN_INFO_SIZE
// By default it asks for exactly the record's size. A smaller value makes QVAPI_GETINFO answer
// TRUE without filling the record; a larger one makes a caller's record-sized buffer fail.
#define PLUGIN_INFO_SIZE sizeof(QVAPI_PLUGIN_INFO)
#endif
#ifndef PLUGIN_OWN_UI
#define PLUGIN_OWN_UI 1
#endif
#ifndef PLUGIN_DEFAULT_UI
#define PLUGIN_DEFAULT_UI 1
#endif
#ifndef PLUGIN_REFUSED
#define PLUGIN_REFUSED u""
#endif
#ifndef PLUGIN_NAME
#define PLUGIN_NAME u"Test plug-in"
#endif

// Default visibility keeps the exports findable by name even when the library hides its other
// symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

#ifdef PLUGIN_DEPENDENCY
extern "C" int QVTestDependencyValue();
#endif

// There is a single session object, g_session; the entries that check their session accept only
// its address.
struct QVAPI_SESSION_INFO {
  int nMagic;
};

namespace {

// Process-wide state shared by every session: g_probe holds the last recorded call, and g_answer
// is what most entries return until Test.SetAnswer changes it.
TestPluginProbe g_probe {};
int g_answer = TRUE;
QVAPI_SESSION_INFO g_session { 0x5E55 };

// Copies at most 63 characters of the name into the cleared field. The kept size is the entry's
// declared size capped at kProbeRecordBytes, or 0 for a null record, and exactly that many bytes
// are copied. nCalls counts every recorded call.
void Record(std::u16string_view name, const void* record, size_t size) {
  std::fill(std::begin(g_probe.szLastEntry), std::end(g_probe.szLastEntry), u'\0');
  std::copy_n(name.data(), std::min<size_t>(name.size(), 63), g_probe.szLastEntry);
  g_probe.pLastRecord = record;
  g_probe.dwLastRecordSize = static_cast<DWORD>(record ? std::min<size_t>(size, kProbeRecordBytes) : 0);
  if (record) std::memcpy(g_probe.lastRecord, record, g_probe.dwLastRecordSize);
  ++g_probe.nCalls;
}

// Makes a movable global block holding a copy of the bytes and returns it unlocked; the handle
// goes to whoever receives it.
HGLOBAL Block(std::string_view bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// `size` is the record size the entry expects. Record uses it only to decide how many bytes of the
// caller's record to keep, so 0 keeps none.
struct NamedEntry {
  std::u16string_view name;
  size_t size;
  void* function;
};

// Ignores its record and answers whatever Test.SetAnswer last set, TRUE at start.
BOOL Generic(QVAPI_SESSION_INFO*, void*) { return g_answer; }

BOOL GiveConfig(QVAPI_SESSION_INFO*, void* record) {
  // The block is handed over whatever the answer, as a careless plug-in might.
  static_cast<QVACI_DATA*>(record)->Attach(Block("plugin-config"));
  return g_answer;
}

// Flips bit 0x20 of the block's first byte, which swaps the case of an ASCII letter. For example,
// plugin-config becomes Plugin-config, so a test can see the plug-in changed its configuration.
// Without a block, nothing changes.
BOOL ChangeConfig(QVAPI_SESSION_INFO*, void* record) {
  auto* data = static_cast<QVACI_DATA*>(record);
  if (data->GetBlock()) {
    auto* bytes = static_cast<char*>(GlobalLock(data->GetBlock()));
    bytes[0] = static_cast<char>(bytes[0] ^ 0x20);
    GlobalUnlock(data->GetBlock());
  }
  return g_answer;
}

// Fills n1 and n2 even when the answer is FALSE.
BOOL SupportedUIMode(QVAPI_SESSION_INFO*, void* record) {
  auto* modes = static_cast<QVACI_2INT_PARAM*>(record);
  modes->n1 = PLUGIN_OWN_UI;
  modes->n2 = PLUGIN_DEFAULT_UI;
  return g_answer;
}

// Unless built to fail, BeginUI acts like the change-config entries and flips the first byte of
// the given block.
BOOL BeginUI(QVAPI_SESSION_INFO* session, void* record) {
#ifdef PLUGIN_BEGINUI_FAILS
  (void)session;
  (void)record;
  return FALSE;
#else
  return ChangeConfig(session, record);
#endif
}

// Writes kTestErrorCode into the DWORD record whatever the answer.
BOOL LastError(QVAPI_SESSION_INFO*, void* record) {
  *static_cast<DWORD*>(record) = kTestErrorCode;
  return g_answer;
}

// A requested code of 0 is replaced with kTestErrorCode, and any other code is kept. The message
// text is the same for every code.
BOOL ErrorMessage(QVAPI_SESSION_INFO*, void* record) {
  auto* error = static_cast<QVACI_ERROR_PARAM*>(record);
  if (error->dwCode == 0) error->dwCode = kTestErrorCode;
  std::u16string_view text = u"disk full";
  std::copy(text.begin(), text.end(), error->szMessage);
  return g_answer;
}

// Answers operand plus one, e.g. 2.5 gives 3.5, so a test can tell the call reached the plug-in.
BOOL Plus(QVAPI_SESSION_INFO*, void* record) {
  auto* operation = static_cast<QVDMAPI_OPERATION_PARAM*>(record);
  operation->dResult = operation->dOperand + 1;
  return g_answer;
}

// Prefixes the given text, e.g. abc becomes "result of abc".
BOOL GetResult(QVAPI_SESSION_INFO*, void* record) {
  auto* result = static_cast<QVDMAPI_GETRESULT_PARAM*>(record);
  result->strResult = CString(u"result of ") + result->pszText;
  return g_answer;
}

BOOL OMRInfo(QVAPI_SESSION_INFO*, void* record) {
  *static_cast<DWORD*>(record) = 0xABCD1234;
  return g_answer;
}

// Has its own signature, so it is handed out without Dispatch and records its own call, with no
// record.
void DrawResult(QVAPI_SESSION_INFO*, CDC*, int, int, DWORD) { Record(u"drawresult", nullptr, 0); }

// Takes only the session, so like drawresult it is handed out directly and records itself.
BOOL SessionOnly(QVAPI_SESSION_INFO*) {
  Record(u"Uninitialize", nullptr, 0);
  return g_answer;
}

// Copies the whole probe out and answers TRUE whatever g_answer is, so the probe stays readable
// while a test makes entries fail.
BOOL Probe(QVAPI_SESSION_INFO*, void* record) {
  *static_cast<TestPluginProbe*>(record) = g_probe;
  return TRUE;
}

// Answers TRUE regardless, so restoring the answer can't itself fail.
BOOL SetAnswer(QVAPI_SESSION_INFO*, void* record) {
  g_answer = *static_cast<int*>(record);
  return TRUE;
}

// Casts an entry of the common form to the untyped pointer kept in the table.
void* Fn(BOOL (*function)(QVAPI_SESSION_INFO*, void*)) { return reinterpret_cast<void*>(function); }

// Lookup by name takes the first matching row, and each row index gets its own Dispatch instance,
// so a row's size and function always travel with its name.
const NamedEntry kEntries[] = {
    // sample arithmetic
    { u"Reset", sizeof(QVDMAPI_VALUE_PARAM), Fn(Generic) },
    { u"+", sizeof(QVDMAPI_OPERATION_PARAM), Fn(Plus) },
    { u"-", sizeof(QVDMAPI_OPERATION_PARAM), Fn(Generic) },
    { u"Swap", sizeof(QVDMAPI_VALUE_PARAM), Fn(Generic) },
    { u"GetResult", 0, Fn(GetResult) },
    { u"ShowResult", sizeof(QVDMAPI_SHOWRESULT_PARAM), Fn(Generic) },
    { u"drawresult", 0, reinterpret_cast<void*>(DrawResult) },
    // batch output
    // One name, two records: the recognition engine's is the smaller.
    { u"Initialize", PLUGIN_TYPE == QVAPI_TYPE_FRE ? sizeof(QVFREAPI_INITIALIZE_PARAM) : sizeof(QVBOFAPI_INITIALIZE_PARAM),
      Fn(Generic) },
    { u"Mode", sizeof(QVBOFAPI_INT_PARAM), Fn(Generic) },
    { u"Setup", 0, Fn(Generic) },
    { u"Validate", sizeof(QVBOFAPI_VALIDATE_PARAM), Fn(Generic) },
    { u"StartBatch", 0, Fn(Generic) },
    { u"EndBatch", 0, Fn(Generic) },
    { u"StartDoc", sizeof(QVBOFAPI_STARTDOC_PARAM), Fn(Generic) },
    { u"EndDoc", sizeof(QVBOFAPI_ENDDOC_PARAM), Fn(Generic) },
    { u"StartPage", sizeof(QVBOFAPI_STARTPAGE_PARAM), Fn(Generic) },
    { u"EndPage", sizeof(QVBOFAPI_ENDPAGE_PARAM), Fn(Generic) },
    { u"XferImage", 0, Fn(Generic) },
    { u"XferFile", sizeof(QVBOFAPI_XFERFILE_PARAM), Fn(Generic) },
    { u"Abort", 0, Fn(Generic) },
    // recognition engine
    { u"GetSupportedFREType", 0, Fn(Generic) },
    { u"GetSupportedBCRInfo", 0, Fn(Generic) },
    { u"GetSupportedOCRInfo", 0, Fn(Generic) },
    { u"GetSupportedOMRInfo", sizeof(DWORD), Fn(OMRInfo) },
    { u"GetSupportedImgEnhancement", 0, Fn(Generic) },
    { u"GetBarcodeNames", 0, Fn(Generic) },
    { u"GetBarcodeTypes", 0, Fn(Generic) },
    { u"GetOCRLngNames", 0, Fn(Generic) },
    { u"InitZoneInfo", 0, Fn(Generic) },
    { u"CompatibleBCRTypeSet", 0, Fn(Generic) },
    { u"CompatibleLanguageSet", 0, Fn(Generic) },
    { u"SetImageFile", sizeof(QVFREAPI_SETIMAGEPATH_PARAM), Fn(Generic) },
    { u"SetImageMemory", sizeof(QVFREAPI_SETIMAGEMEMORY_PARAM), Fn(Generic) },
    { u"ImageEnhancement", 0, Fn(Generic) },
    { u"SetGlobalBCRParameters", 0, Fn(Generic) },
    { u"GetGlobalBCRParameters", 0, Fn(Generic) },
    { u"ReadZones", sizeof(QVFREAPI_READZONES_PARAM), Fn(Generic) },
    { u"Uninitialize", 0, reinterpret_cast<void*>(SessionOnly) },
    { u"FreeOCRInfo", 0, Fn(Generic) },
    { u"FreeBarcodeNames", 0, Fn(Generic) },
    { u"FreeOCRLngNames", 0, Fn(Generic) },
    { u"FreeZonesInfo", sizeof(QVFREAPI_READZONES_PARAM), Fn(Generic) },
    // test plug-in
    { u"Draw", sizeof(QVTSTAPI_DRAW_PARAM), Fn(Generic) },
    { u"DrawEx", sizeof(QVTSTAPI_DRAWEX_PARAM), Fn(Generic) },
    // error interface
    { u"QVERRACI.ClearError", 0, Fn(Generic) },
    { u"QVERRACI.GetLastError", sizeof(DWORD), Fn(LastError) },
    { u"QVERRACI.GetLastErrorMsg", sizeof(QVACI_ERROR_PARAM), Fn(ErrorMessage) },
    { u"QVERRACI.GetErrorMsg", sizeof(QVACI_ERROR_PARAM), Fn(ErrorMessage) },
    // configuration interface
    { u"QVCFGACI.GetDefaultConfig", 0, Fn(GiveConfig) },
    { u"QVCFGACI.ValidateConfig", 0, Fn(ChangeConfig) },
    { u"QVCFGACI.SaveConfig", sizeof(QVACI_DATANAME_PARAM), Fn(ChangeConfig) },
    { u"QVCFGACI.LoadConfig", sizeof(QVACI_DATANAME_PARAM), Fn(GiveConfig) },
    { u"QVCFGACI.GetCurrentConfig", 0, Fn(GiveConfig) },
    { u"QVCFGACI.SetCurrentConfig", 0, Fn(ChangeConfig) },
    { u"QVCFGACI.SaveCurrentConfig", sizeof(QVACI_NAME_PARAM), Fn(Generic) },
    { u"QVCFGACI.LoadCurrentConfig", sizeof(QVACI_NAME_PARAM), Fn(Generic) },
    { u"QVCFGACI.GetSupportedUIMode", 0, Fn(SupportedUIMode) },
    { u"QVCFGACI.BeginUI", sizeof(QVACI_DATAWND_PARAM), Fn(BeginUI) },
    { u"QVCFGACI.MoveUI", sizeof(QVACI_4INT_PARAM), Fn(Generic) },
    { u"QVCFGACI.UpdateUI", sizeof(QVACI_2INT_PARAM), Fn(Generic) },
    { u"QVCFGACI.ValidateUIConfig", 0, Fn(Generic) },
    { u"QVCFGACI.GetUIConfig", 0, Fn(GiveConfig) },
    { u"QVCFGACI.SetUIConfig", 0, Fn(ChangeConfig) },
    { u"QVCFGACI.SaveUIConfig", sizeof(QVACI_NAME_PARAM), Fn(Generic) },
    { u"QVCFGACI.LoadUIConfig", sizeof(QVACI_NAME_PARAM), Fn(Generic) },
    { u"QVCFGACI.EndUI", 0, Fn(GiveConfig) },
    { u"QVCFGACI.ShowModalUI", sizeof(QVACI_DATAWND_PARAM), Fn(ChangeConfig) },
    // for the tests
    { u"Test.Probe", 0, Fn(Probe) },
    { u"Test.SetAnswer", 0, Fn(SetAnswer) },
};

}  // namespace

namespace {
ULONG InfoSize() { return PLUGIN_INFO_SIZE; }
}  // namespace

// Follows a two-call size protocol: a null info answers the needed size, and a declared size below
// it fails. For example, with PLUGIN_INFO_SIZE 8, a caller passing 8 gets TRUE but an untouched
// record.
EXPORT BOOL QVAPI_GETINFO(QVAPI_PLUGIN_INFO* info, ULONG* size) {
  if (!size) return FALSE;
  if (!info) {
    *size = InfoSize();
    return TRUE;
  }
  if (*size < InfoSize()) return FALSE;
  if (InfoSize() >= sizeof(QVAPI_PLUGIN_INFO))
    *info = { 0, PLUGIN_SHELL_VERSION, PLUGIN_TYPE, PLUGIN_API_VERSION, QVAPI_MAKEVERSION(2, 3, 4) };
  return TRUE;
}

// The proxy info is recorded even when the session is refused, so a test can inspect what was
// passed. nOpenSessions counts opens minus closes.
EXPORT QVAPI_SESSION_INFO* QVAPI_OPENSESSION(QVAPI_PROXY_INFO* proxyInfo) {
  g_probe.proxyInfo = *proxyInfo;
#ifdef PLUGIN_NO_SESSION
  return nullptr;
#else
  ++g_probe.nOpenSessions;
  return &g_session;
#endif
}

// When built with PLUGIN_NO_INFOEX it fails before any check. Otherwise the session must be
// g_session, and a null info answers the record's size, as with QVAPI_GETINFO.
EXPORT BOOL QVAPI_GETINFOEX(QVAPI_SESSION_INFO* session, QVAPI_PLUGIN_INFOEX* info, ULONG* size) {
#ifdef PLUGIN_NO_INFOEX
  return FALSE;
#endif
  if (session != &g_session || !size) return FALSE;
  if (!info) {
    *size = sizeof(QVAPI_PLUGIN_INFOEX);
    return TRUE;
  }
  std::u16string_view name = PLUGIN_NAME;
  std::copy(name.begin(), name.end(), info->szName);
  // A description without its NUL: the reader must stop at the field's end.
  std::fill(std::begin(info->szDescription), std::end(info->szDescription), u'd');
  std::u16string_view copyright = u"(c) tests";
  std::copy(copyright.begin(), copyright.end(), info->szCopyright);
  return TRUE;
}

namespace {

// Every entry goes through here, so that the probe sees each call before the entry runs.
template <size_t Index>
BOOL Dispatch(QVAPI_SESSION_INFO* session, void* record) {
  // The two test control entries are not recorded, so reading the probe or setting the answer
  // never overwrites the last recorded call.
  const NamedEntry& entry = kEntries[Index];
  if (entry.name != u"Test.Probe" && entry.name != u"Test.SetAnswer") Record(entry.name, record, entry.size);
  return reinterpret_cast<BOOL (*)(QVAPI_SESSION_INFO*, void*)>(entry.function)(session, record);
}

// Builds one pointer per table row, each a Dispatch instance bound to its index at compile time,
// since a plain function pointer can't carry the index itself.
template <size_t... Index>
constexpr auto MakeDispatchers(std::index_sequence<Index...>) {
  return std::array<void*, sizeof...(Index)> { reinterpret_cast<void*>(Dispatch<Index>)... };
}

const auto kDispatchers = MakeDispatchers(std::make_index_sequence<std::size(kEntries)>());

}  // namespace

// Answers FALSE for a session other than g_session, a null name or output pointer, the refused
// name, or a name not in the table.
EXPORT BOOL QVAPI_GETPROCADDRESS(QVAPI_SESSION_INFO* session, LPCWSTR name, void** function) {
  if (session != &g_session || !name || !function) return FALSE;
  const std::u16string_view wanted(name);
  if (wanted == std::u16string_view(PLUGIN_REFUSED)) return FALSE;
  for (size_t i = 0; i < std::size(kEntries); ++i) {
    if (kEntries[i].name != wanted) continue;
    // Entries of their own form are handed out as they are.
    const bool plain = wanted == u"drawresult" || wanted == u"Uninitialize";
    *function = plain ? kEntries[i].function : kDispatchers[i];
    return TRUE;
  }
  return FALSE;
}

#ifndef PLUGIN_NO_CLOSE
// Only g_session lowers the open count; any other pointer still answers TRUE.
EXPORT BOOL QVAPI_CLOSESESSION(QVAPI_SESSION_INFO* session) {
  if (session == &g_session) --g_probe.nOpenSessions;
  return TRUE;
}
#endif

#ifdef PLUGIN_DEPENDENCY
// Calls into the needed library, so a test calling this entry shows that the dependency was found
// and resolved.
EXPORT int TestPlugin_DependencyValue() { return QVTestDependencyValue(); }
#endif
