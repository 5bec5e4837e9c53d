#pragma once
#pragma GCC visibility push(default)
// CQVCFGACIUIEX: the base of the configuration pages the host shows for a plug-in. It adds the
// framework's dialog services to the SDK page: OnInitDialog runs OnInitControls, OnInitIDMap,
// OnInitLayout (layout script, translation of the items and title) and OnInitSettings in this
// order, the first FALSE ending the set-up without tool tips. All four flags start on; derived
// pages change them in their constructors.

#include "framework/dialogs/CQVDialogHelper.h"
#include "platform/sdk/CQVCFGACIUI.h"

class CQVCFGACIUIEX : public CQVCFGACIUI, public CQVDialogHelper {
  DECLARE_DYNAMIC(CQVCFGACIUIEX)
public:
  explicit CQVCFGACIUIEX(UINT templateId, CWnd* parent = nullptr);
  explicit CQVCFGACIUIEX(LPCWSTR templateName, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

  void SetLayout(BOOL on) { m_bLayout = on; }
  void SetTranslate(BOOL on) { m_bTranslate = on; }
  void SetToolTips(BOOL on) { m_bToolTips = on; }
  void SetEraseBackground(BOOL on) { m_bEraseBkgnd = on; }

protected:
  void CommonConstructor();

  virtual BOOL OnInitControls() { return TRUE; }
  virtual BOOL OnInitIDMap() { return TRUE; }
  virtual BOOL OnInitLayout();
  virtual BOOL OnInitSettings() { return TRUE; }

  // Without the erase flag the page leaves its background to what lies behind it.
  BOOL OnEraseBkgnd(CDC* dc);
  BOOL OnToolTipNotify(UINT id, NMHDR* nmhdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()

  UINT m_nTemplateID { 0 };
  CString m_strTemplateName;
  BOOL m_bLayout { TRUE };
  BOOL m_bTranslate { TRUE };
  BOOL m_bToolTips { TRUE };
  BOOL m_bEraseBkgnd { TRUE };
};
#pragma GCC visibility pop
