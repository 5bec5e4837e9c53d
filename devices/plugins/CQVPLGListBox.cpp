/*
 * Fills a list or combo box with the names the plug-ins report. It connects to each library in
 * turn through one CQVAPIProxy set to the chosen language.
 */
#include "devices/plugins/CQVPLGListBox.h"

#include "devices/plugins/CQVAPIProxy.h"
#include "devices/plugins/CQVPLGList.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"

IMPLEMENT_DYNAMIC(CQVPLGListBox, CQVListBox)

BOOL CQVPLGListBox::__BuildList(CWnd* wnd, CQVPLGList& list, LPCWSTR language) {
  if (!__CheckWindowType(wnd)) return FALSE;
  __ResetContent(wnd);
  CString languageName(language ? language : u"");
  if (languageName.IsEmpty()) CQVRCM::GetCurrentLanguage(languageName);

  CString unknown;
  // Loaded once and used for each entry that cannot be connected or gives no name.
  CQVRCM::LoadText(u"STR_DLG_LIST_UNKNOWN", unknown, QVKernelInstance());
  CQVAPIProxy proxy;
  proxy.SetProxyInfo(u"", u"", u"");
  proxy.SetProxyLanguage(languageName);
  for (int i = 0; i < list.GetCount(); ++i) {
    CString path;
    if (!list.Get(i, path)) {
      __ResetContent(wnd);
      return FALSE;
    }
    CString text = unknown;
    if (proxy.Connect(path)) {
      CString name, description, copyright;
      if (proxy.GetPluginInfoEx(name, description, copyright)) text = name;
      proxy.Disconnect();
    }
    // Inserted at the end rather than added, so that a sorting control keeps the list's order.
    if (__InsertString(wnd, -1, text) != i) {
      __ResetContent(wnd);
      return FALSE;
    }
  }
  return TRUE;
}
