#pragma once
#pragma GCC visibility push(default)
// The records that the typed proxies build for the entries of their plug-in types, for x86-64
// Linux. Records named "..._PARAM" without a layout here belong to the plug-ins of that type and
// pass through the kernel unread, so the kernel only declares them.

#include <cstddef>

#include "devices/plugins/QVAPI.h"
#include "platform/core/CString.h"

class CDC;
class CWnd;
class CQVBitmapHandle;

// Units of the wide text fields of the batch-output entries, the NUL included.
constexpr int QVBOFAPI_TEXT_UNITS = 512;

// Sample arithmetic plug-in.
struct QVDMAPI_VALUE_PARAM {
  double dValue;
};
struct QVDMAPI_OPERATION_PARAM {
  double dOperand;
  double dResult;
};
struct QVDMAPI_GETRESULT_PARAM {
  LPCWSTR pszText;
  CString strResult;  // filled by the plug-in
};
struct QVDMAPI_SHOWRESULT_PARAM {
  CWnd* pParent;
};
using PFN_QVDMAPI_DRAWRESULT = void (*)(QVAPI_SESSION_INFO* session, CDC* dc, int x, int y, DWORD value);

// Batch-output plug-in.
struct QVBOFAPI_SETUP_PARAM;
struct QVBOFAPI_STARTBATCH_PARAM;
struct QVBOFAPI_ENDBATCH_PARAM;
struct QVBOFAPI_XFERIMAGE_PARAM;

struct QVBOFAPI_INITIALIZE_PARAM {
  WCHAR szText[QVBOFAPI_TEXT_UNITS];
  LONG lValue;
  LPCWSTR pszText2;
  LPCWSTR pszText3;
};
struct QVBOFAPI_INT_PARAM {
  int nValue;
};
struct QVBOFAPI_VALIDATE_PARAM {
  WCHAR szText[QVBOFAPI_TEXT_UNITS];
  LPCWSTR pszText2;
  LPCWSTR pszText3;
};
struct QVBOFAPI_STARTDOC_PARAM {
  LONG lValue;
  LPCWSTR pszText1;
  LPCWSTR pszText2;
  LPCWSTR pszText3;
};
struct QVBOFAPI_ENDDOC_PARAM {
  LONG lValue1;
  LONG lValue2;
  LPCWSTR pszText;
};
struct QVBOFAPI_STARTPAGE_PARAM {
  LONG lValue;
  LPCWSTR pszText1;
  LPCWSTR pszText2;
};
struct QVBOFAPI_ENDPAGE_PARAM {
  LONG lValue;
  LPCWSTR pszText;
};
struct QVBOFAPI_XFERFILE_PARAM {
  LONG lValue1;
  LONG lValue2;
  LONG lValue3;
  WCHAR szText[QVBOFAPI_TEXT_UNITS];
};
static_assert(offsetof(QVBOFAPI_INITIALIZE_PARAM, lValue) == 1024);
static_assert(offsetof(QVBOFAPI_XFERFILE_PARAM, szText) == 12);

// Recognition-engine plug-in.
struct QVFREAPI_GETBCRINFO_PARAM;
struct QVFREAPI_GETOCRINFO_PARAM;
struct QVFREAPI_GETIMGENHANCEMENT_PARAM;
struct QVFREAPI_GETBARCODENAMES_PARAM;
struct QVFREAPI_GETBARCODETYPES_PARAM;
struct QVFREAPI_GETOCRLNGNAMES_PARAM;
struct QVFREAPI_ZONE_PARAM;
struct QVFREAPI_COMPABIBLEBCRTYPESET_PARAM;
struct QVFREAPI_COMPATIBLELANGUAGESET_PARAM;
struct QVFREAPI_SETIMAGEFILE_PARAM;
struct QVFREAPI_IMGET_PARAM;
struct QVFREAPI_GLOBALBCRPARAMETERS_PARAM;

struct QVFREAPI_INITIALIZE_PARAM {
  LPCWSTR pszText;
  WORD wValue1;
  WORD wValue2;
  WORD wValue3;
};
static_assert(offsetof(QVFREAPI_INITIALIZE_PARAM, wValue1) == 8);
struct QVFREAPI_SETIMAGEPATH_PARAM {
  LPCWSTR pszPath;
  DWORD dwReserved;
};
struct QVFREAPI_SETIMAGEMEMORY_PARAM {
  CQVBitmapHandle* pImage;
  DWORD dwReserved;
};
struct QVFREAPI_READZONES_PARAM {
  QVFREAPI_ZONE_PARAM* pZones;
  int nValue;
};
using PFN_QVFREAPI_SESSIONONLY = BOOL (*)(QVAPI_SESSION_INFO* session);

// Test plug-in.
struct QVTSTAPI_DRAW_PARAM {
  HDC hDC;
  int nLeft;
  int nTop;
  int nRight;
  int nBottom;
};
struct QVTSTAPI_DRAWEX_PARAM {
  HWND hWnd;
};
#pragma GCC visibility pop
