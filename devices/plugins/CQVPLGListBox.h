#pragma once
#pragma GCC visibility push(default)
// CQVPLGListBox: a list box that shows the plug-ins of a CQVPLGList by their names, item i for
// entry i of the list whatever the control's sorting style.

#include "framework/dialogs/CQVListBox.h"

class CQVPLGList;
class CQVPLGComboBox;

class CQVPLGListBox : public CQVListBox {
  DECLARE_DYNAMIC(CQVPLGListBox)
public:
  // See __BuildList.
  BOOL BuildList(CQVPLGList& list, LPCWSTR language) { return __BuildList(this, list, language); }

protected:
  friend class CQVPLGComboBox;

  // Fills a list box or combo box with the name each plug-in of the list reports when it is
  // connected with `language` (empty: the current language); a plug-in that cannot be asked shows
  // the text "STR_DLG_LIST_UNKNOWN". FALSE, with the control emptied, when an entry cannot be read
  // or added; FALSE, with the control unchanged, for any other window.
  static BOOL __BuildList(CWnd* wnd, CQVPLGList& list, LPCWSTR language);
};
#pragma GCC visibility pop
