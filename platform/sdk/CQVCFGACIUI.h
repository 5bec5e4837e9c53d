#pragma once
#pragma GCC visibility push(default)
// CQVCFGACIUI: the dialog base of the pages that configure a plug-in inside a host window. A page is
// made from its own template as a child of the host (Create), shows its data again on Refresh and
// takes the controls' values back before the configuration is saved (OnPreSave). The page object
// belongs to whoever made it: destroying its window does not delete it.

#include "platform/ui/afx/CDialog.h"

class CQVCFGACIUI : public CDialog {
  DECLARE_DYNAMIC(CQVCFGACIUI)
public:
  explicit CQVCFGACIUI(UINT templateId, CWnd* parent = nullptr);
  explicit CQVCFGACIUI(LPCWSTR templateName, CWnd* parent = nullptr);
  ~CQVCFGACIUI() override;

  // Makes the page's window from the template given at construction, as a child of `parent`.
  // FALSE when the template is missing or the window exists already.
  virtual BOOL Create(CWnd* parent);
  // Puts the page's data into its controls (data exchange); FALSE when that fails.
  virtual BOOL Refresh();
  // Takes the controls' values into the page's data before a save; FALSE (a value refused) keeps
  // the configuration from being saved.
  virtual BOOL OnPreSave();

protected:
  // A page ends with its host: Enter and Escape do not close it.
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override {}
};
#pragma GCC visibility pop
