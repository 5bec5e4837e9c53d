/*
 * Binds the twenty-four exported entries of a recognition-engine plug-in and forwards each method
 * to one of them. Most methods pass the caller's record pointer straight to CallEntry; Initialize,
 * SetImageFile, SetImage, ReadZones and FreeZonesInfo first build a small record from plain
 * arguments. Uninitialize calls its export with the session alone.
 */
#include "devices/plugins/CQVFREAPIProxy.h"

IMPLEMENT_DYNAMIC(CQVFREAPIProxy, CQVAPIProxy)

namespace {
// "SetImageFile" serves both the path form and the record form.
const LPCWSTR kNames[] = {
    u"GetSupportedFREType",    u"GetSupportedBCRInfo",        u"GetSupportedOCRInfo",
    u"GetSupportedOMRInfo",    u"GetSupportedImgEnhancement", u"GetBarcodeNames",
    u"GetBarcodeTypes",        u"GetOCRLngNames",             u"InitZoneInfo",
    u"Initialize",             u"CompatibleBCRTypeSet",       u"CompatibleLanguageSet",
    u"SetImageFile",           u"SetImageFile",               u"SetImageMemory",
    u"ImageEnhancement",       u"SetGlobalBCRParameters",     u"GetGlobalBCRParameters",
    u"ReadZones",              u"Uninitialize",               u"FreeOCRInfo",
    u"FreeBarcodeNames",       u"FreeOCRLngNames",            u"FreeZonesInfo",
};
}  // namespace

void CQVFREAPIProxy::OnGetProxyInfo(QVAPI_PROXY_INFO* info) {
  CQVAPIProxy::OnGetProxyInfo(info);
  // The base fills its part first; only the type and API version are set here.
  info->dwType = QVAPI_TYPE_FRE;
  info->dwAPIVersion = QVAPI_API_VERSION;
}

BOOL CQVFREAPIProxy::Connect(LPCWSTR path) {
  // Drops any earlier plug-in and its entries before a new one loads.
  CQVFREAPIProxy::Disconnect();
  if (CQVAPIProxy::Connect(path) && ResolveEntries(kNames, m_entries.data(), kEntryCount)) return TRUE;
  // Either failure, loading or resolving, clears a partly filled table and unloads again.
  CQVFREAPIProxy::Disconnect();
  return FALSE;
}

void CQVFREAPIProxy::Disconnect() {
  m_entries.fill(nullptr);
  CQVAPIProxy::Disconnect();
}

// The plug-in writes straight into the caller's WORD; its answer is dropped.
void CQVFREAPIProxy::GetSupportedFREType(WORD& types) { CallEntry(m_entries[kGetSupportedFREType], &types); }

void CQVFREAPIProxy::GetSupportedBCRInfo(QVFREAPI_GETBCRINFO_PARAM* param) {
  CallEntry(m_entries[kGetSupportedBCRInfo], param);
}

void CQVFREAPIProxy::GetSupportedOCRInfo(QVFREAPI_GETOCRINFO_PARAM* param) {
  CallEntry(m_entries[kGetSupportedOCRInfo], param);
}

void CQVFREAPIProxy::GetSupportedOMRInfo(WORD& info) {
  // The export fills a whole DWORD, so a local cell takes it rather than the caller's WORD.
  DWORD cell = 0;
  CallEntry(m_entries[kGetSupportedOMRInfo], &cell);
  // Only the low 16 bits are kept: a cell of 0x12345678 gives 0x5678.
  info = static_cast<WORD>(cell & 0xFFFF);
}

void CQVFREAPIProxy::GetSupportedImgEnhancement(QVFREAPI_GETIMGENHANCEMENT_PARAM* param) {
  CallEntry(m_entries[kGetSupportedImgEnhancement], param);
}

BOOL CQVFREAPIProxy::GetBarcodeNames(QVFREAPI_GETBARCODENAMES_PARAM* param) {
  return CallEntry(m_entries[kGetBarcodeNames], param);
}

BOOL CQVFREAPIProxy::GetBarcodeTypes(QVFREAPI_GETBARCODETYPES_PARAM* param) {
  return CallEntry(m_entries[kGetBarcodeTypes], param);
}

BOOL CQVFREAPIProxy::GetOCRLngNames(QVFREAPI_GETOCRLNGNAMES_PARAM* param) {
  return CallEntry(m_entries[kGetOCRLngNames], param);
}

void CQVFREAPIProxy::InitZoneInfo(QVFREAPI_ZONE_PARAM* param) { CallEntry(m_entries[kInitZoneInfo], param); }

BOOL CQVFREAPIProxy::Initialize(LPCWSTR text, WORD value1, WORD value2, WORD value3) {
  // The text comes first, then the three WORDs in argument order.
  QVFREAPI_INITIALIZE_PARAM record { text, value1, value2, value3 };
  return CallEntry(m_entries[kInitialize], &record);
}

BOOL CQVFREAPIProxy::CompatibleBCRTypeSet(QVFREAPI_COMPABIBLEBCRTYPESET_PARAM* param) {
  return CallEntry(m_entries[kCompatibleBCRTypeSet], param);
}

BOOL CQVFREAPIProxy::CompatibleLanguageSet(QVFREAPI_COMPATIBLELANGUAGESET_PARAM* param) {
  return CallEntry(m_entries[kCompatibleLanguageSet], param);
}

BOOL CQVFREAPIProxy::SetImageFile(LPCWSTR path) {
  // The path form sends its record with the second field zero; it and SetImageFileEx use separate
  // table slots bound to the same export name.
  QVFREAPI_SETIMAGEPATH_PARAM record { path, 0 };
  return CallEntry(m_entries[kSetImageFile], &record);
}

BOOL CQVFREAPIProxy::SetImageFileEx(QVFREAPI_SETIMAGEFILE_PARAM* param) {
  return CallEntry(m_entries[kSetImageFileEx], param);
}

BOOL CQVFREAPIProxy::SetImage(CQVBitmapHandle* image) {
  if (!m_entries[kSetImageMemory]) return FALSE;
  // The bitmap handle goes in with the second field zero.
  QVFREAPI_SETIMAGEMEMORY_PARAM record { image, 0 };
  return CallEntry(m_entries[kSetImageMemory], &record);
}

BOOL CQVFREAPIProxy::ImageEnhancement(QVFREAPI_IMGET_PARAM* param) {
  return CallEntry(m_entries[kImageEnhancement], param);
}

void CQVFREAPIProxy::SetGlobalBCRParameters(QVFREAPI_GLOBALBCRPARAMETERS_PARAM* param) {
  CallEntry(m_entries[kSetGlobalBCRParameters], param);
}

void CQVFREAPIProxy::GetGlobalBCRParameters(QVFREAPI_GLOBALBCRPARAMETERS_PARAM* param) {
  CallEntry(m_entries[kGetGlobalBCRParameters], param);
}

BOOL CQVFREAPIProxy::ReadZones(QVFREAPI_ZONE_PARAM* zones, int value) {
  // The zone pointer and the int travel together in one record.
  QVFREAPI_READZONES_PARAM record { zones, value };
  return CallEntry(m_entries[kReadZones], &record);
}

// Calls the export directly with only the session, not through CallEntry and a record.
void CQVFREAPIProxy::Uninitialize() { Entry<PFN_QVFREAPI_SESSIONONLY>(m_entries[kUninitialize])(GetSession()); }

void CQVFREAPIProxy::FreeOCRInfo(QVFREAPI_GETOCRINFO_PARAM* param) { CallEntry(m_entries[kFreeOCRInfo], param); }

void CQVFREAPIProxy::FreeBarcodeNames(QVFREAPI_GETBARCODENAMES_PARAM* param) {
  CallEntry(m_entries[kFreeBarcodeNames], param);
}

void CQVFREAPIProxy::FreeOCRLngNames(QVFREAPI_GETOCRLNGNAMES_PARAM* param) {
  CallEntry(m_entries[kFreeOCRLngNames], param);
}

void CQVFREAPIProxy::FreeZonesInfo(QVFREAPI_ZONE_PARAM* zones, int value) {
  // Uses the same record type as ReadZones, filled the same way.
  QVFREAPI_READZONES_PARAM record { zones, value };
  CallEntry(m_entries[kFreeZonesInfo], &record);
}
