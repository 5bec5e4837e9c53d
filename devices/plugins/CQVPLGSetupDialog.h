#pragma once
#pragma GCC visibility push(default)
// CQVPLGSetupDialog: lets the user pick one of the plug-ins of a type found under a root folder and
// set it up in place: the chosen plug-in's configuration interface runs in a configuration frame
// inside the dialog. Its texts come from the kernel's language file. One object serves one DoDialog.

#include "devices/plugins/CQVPLGCFGACIFrameWndEx.h"
#include "devices/plugins/CQVPLGComboBox.h"
#include "devices/plugins/CQVPLGList.h"
#include "foundation/util/CDPXBuffer.h"
#include "framework/dialogs/CQVDialog.h"

class CQVPLGSetupDialog : public CQVDialog {
  DECLARE_DYNAMIC(CQVPLGSetupDialog)
public:
  explicit CQVPLGSetupDialog(CWnd* parent = nullptr);

  // Searches the sub-folders of `root` for plug-ins of `type` (0: any) with the extension ("so"
  // when empty) and opens with `path` chosen and set up from `configuration`; when `path` is not
  // among them, the first plug-in is chosen and starts from an empty configuration, as does every
  // plug-in the user switches to. TRUE when the dialog ended with OK and the chosen plug-in handed
  // its configuration back: `path` is then the plug-in's full path and `configuration` what it
  // handed back. Otherwise FALSE with both unchanged: after Cancel, a failed or empty search (told
  // in a message box), and OK on a plug-in that could not be set up or refused to end.
  BOOL DoDialog(LPCWSTR root, DWORD type, LPCWSTR extension, CString& path, CDPXGMemBuffer& configuration);

  enum : int { IDC_T_NAME = 1048, IDC_NAME = 1049, IDC_T_CONFIG = 1050, IDC_CONFIG = 1051 };

protected:
  BOOL OnInitIDMap() override;
  BOOL OnInitSettings() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  void OnNameChange();
  // Brings up the interface of the plug-in chosen in the combo box.
  void RefreshConfig();
  // Ends the interface that is up, dropping its configuration, and brings up the one of `path`
  // with the dialog's configuration; nothing when that plug-in's interface is up already.
  void RefreshConfig(LPCWSTR path);
  DECLARE_MESSAGE_MAP()

  CQVPLGList m_list;
  CDPXGMemBuffer m_configuration;
  CQVPLGComboBox m_comboName;
  CQVPLGCFGACIFrameWndEx m_frameConfig;
  // The plug-in whose interface is up; empty when none.
  CString m_strUIPath;
  int m_nSelected { -1 };
  // Whether OK got the chosen plug-in's configuration.
  BOOL m_bConfigured { FALSE };
};
#pragma GCC visibility pop
