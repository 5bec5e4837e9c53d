#pragma once
#pragma GCC visibility push(default)
// CQVPLGSelectDialog: lets the user pick one of the plug-ins of a type found under a root folder,
// with a description of the chosen one. Its texts come from the kernel's language file. One object
// serves one DoDialog.

#include "devices/plugins/CQVPLGComboBox.h"
#include "devices/plugins/CQVPLGDescBox.h"
#include "devices/plugins/CQVPLGList.h"
#include "framework/dialogs/CQVDialog.h"

class CQVPLGSelectDialog : public CQVDialog {
  DECLARE_DYNAMIC(CQVPLGSelectDialog)
public:
  explicit CQVPLGSelectDialog(CWnd* parent = nullptr);

  // Searches the sub-folders of `root` for plug-ins of `type` (0: any) with the extension ("so"
  // when empty) and opens with `path` chosen, or the first plug-in when `path` is not among them.
  // TRUE when the dialog ended with OK; `path` is then the chosen library's full path. A failed or
  // empty search is told in a message box and answers FALSE; `path` changes only on TRUE.
  BOOL DoDialog(LPCWSTR root, DWORD type, LPCWSTR extension, CString& path);

  enum : int { IDC_T_NAME = 1042, IDC_NAME = 1043, IDC_T_DESC = 1044, IDC_DESC = 1045 };

protected:
  BOOL OnInitIDMap() override;
  BOOL OnInitSettings() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  void OnNameChange();
  void RefreshDescription();
  DECLARE_MESSAGE_MAP()

  CQVPLGList m_list;
  CQVPLGComboBox m_comboName;
  CQVPLGDescBox m_editDesc;
  int m_nSelected { -1 };
};
#pragma GCC visibility pop
