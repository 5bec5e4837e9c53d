#pragma once
#pragma GCC visibility push(default)
// CQVPLGComboBox: the combo box twin of CQVPLGListBox.

#include "devices/plugins/CQVPLGListBox.h"
#include "framework/dialogs/CQVComboBox.h"

class CQVPLGComboBox : public CQVComboBox {
  DECLARE_DYNAMIC(CQVPLGComboBox)
public:
  // See CQVPLGListBox::__BuildList.
  BOOL BuildList(CQVPLGList& list, LPCWSTR language) { return CQVPLGListBox::__BuildList(this, list, language); }
};
#pragma GCC visibility pop
