#pragma once
#pragma GCC visibility push(default)
// Proxy of a recognition-engine plug-in (type 3): bar codes, OCR, OMR, image enhancement and zones.
// The records the caller passes go to the plug-in unread; "void" methods ignore the plug-in's
// answer. Each method raises CQVException (no code) while the proxy is not connected, except
// SetImage, which answers FALSE.

#include <array>

#include "devices/plugins/CQVAPIProxy.h"
#include "devices/plugins/QVAPIRecords.h"

class CQVFREAPIProxy : public CQVAPIProxy {
  DECLARE_DYNAMIC(CQVFREAPIProxy)
public:
  CQVFREAPIProxy() = default;

  // Connects and binds every entry of the type; FALSE leaves the proxy unloaded.
  BOOL Connect(LPCWSTR path) override;
  void Disconnect() override;

  void GetSupportedFREType(WORD& types);
  void GetSupportedBCRInfo(QVFREAPI_GETBCRINFO_PARAM* param);
  void GetSupportedOCRInfo(QVFREAPI_GETOCRINFO_PARAM* param);
  void GetSupportedOMRInfo(WORD& info);
  void GetSupportedImgEnhancement(QVFREAPI_GETIMGENHANCEMENT_PARAM* param);
  BOOL GetBarcodeNames(QVFREAPI_GETBARCODENAMES_PARAM* param);
  BOOL GetBarcodeTypes(QVFREAPI_GETBARCODETYPES_PARAM* param);
  BOOL GetOCRLngNames(QVFREAPI_GETOCRLNGNAMES_PARAM* param);
  void InitZoneInfo(QVFREAPI_ZONE_PARAM* param);
  BOOL Initialize(LPCWSTR text, WORD value1, WORD value2, WORD value3);
  BOOL CompatibleBCRTypeSet(QVFREAPI_COMPABIBLEBCRTYPESET_PARAM* param);
  BOOL CompatibleLanguageSet(QVFREAPI_COMPATIBLELANGUAGESET_PARAM* param);
  BOOL SetImageFile(LPCWSTR path);
  BOOL SetImageFileEx(QVFREAPI_SETIMAGEFILE_PARAM* param);
  BOOL SetImage(CQVBitmapHandle* image);
  BOOL ImageEnhancement(QVFREAPI_IMGET_PARAM* param);
  void SetGlobalBCRParameters(QVFREAPI_GLOBALBCRPARAMETERS_PARAM* param);
  void GetGlobalBCRParameters(QVFREAPI_GLOBALBCRPARAMETERS_PARAM* param);
  BOOL ReadZones(QVFREAPI_ZONE_PARAM* zones, int value);
  void Uninitialize();
  void FreeOCRInfo(QVFREAPI_GETOCRINFO_PARAM* param);
  void FreeBarcodeNames(QVFREAPI_GETBARCODENAMES_PARAM* param);
  void FreeOCRLngNames(QVFREAPI_GETOCRLNGNAMES_PARAM* param);
  void FreeZonesInfo(QVFREAPI_ZONE_PARAM* zones, int value);

protected:
  void OnGetProxyInfo(QVAPI_PROXY_INFO* info) override;

private:
  enum EntryIndex {
    kGetSupportedFREType, kGetSupportedBCRInfo, kGetSupportedOCRInfo, kGetSupportedOMRInfo,
    kGetSupportedImgEnhancement, kGetBarcodeNames, kGetBarcodeTypes, kGetOCRLngNames, kInitZoneInfo,
    kInitialize, kCompatibleBCRTypeSet, kCompatibleLanguageSet, kSetImageFile, kSetImageFileEx,
    kSetImageMemory, kImageEnhancement, kSetGlobalBCRParameters, kGetGlobalBCRParameters, kReadZones,
    kUninitialize, kFreeOCRInfo, kFreeBarcodeNames, kFreeOCRLngNames, kFreeZonesInfo, kEntryCount
  };

  std::array<void*, kEntryCount> m_entries {};
};
#pragma GCC visibility pop
