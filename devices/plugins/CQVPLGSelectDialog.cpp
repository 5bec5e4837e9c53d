/*
 * Runs the plug-in choice: DoDialog fills m_list by a search, and the combo box shows the list.
 * Each change of selection refreshes the description box. OK records the chosen index, which
 * DoDialog turns back into a full path.
 */
#include "devices/plugins/CQVPLGSelectDialog.h"

#include "devices/plugins/QVPLGDialogSearch.h"
#include "foundation/language/KernelEntry.h"
#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/afx/MessageMap.h"

IMPLEMENT_DYNAMIC(CQVPLGSelectDialog, CQVDialog)

BEGIN_MESSAGE_MAP(CQVPLGSelectDialog, CQVDialog)
  ON_CBN_SELCHANGE(CQVPLGSelectDialog::IDC_NAME, &CQVPLGSelectDialog::OnNameChange)
END_MESSAGE_MAP()

CQVPLGSelectDialog::CQVPLGSelectDialog(CWnd* parent) : CQVDialog(u"DLG_PLG", parent) {
  // The dialog's texts come from the kernel's language file.
  SetRCMModule(QVKernelInstance());
}

BOOL CQVPLGSelectDialog::DoDialog(LPCWSTR root, DWORD type, LPCWSTR extension, CString& path) {
  if (!QVPLGSearchForDialog(*this, m_list, root, type, extension, path, u"MSG_DLG_PLG_ER_FAILFIND",
                            u"MSG_DLG_PLG_ER_NOPLUGIN", m_nSelected))
    return FALSE;
  // Any end other than OK, including the -1 of a failed set-up, leaves path unchanged.
  if (ShowModal() != IDOK) return FALSE;
  CString chosen;
  if (!m_list.Get(m_nSelected, chosen)) return FALSE;
  path = chosen;
  return TRUE;
}

BOOL CQVPLGSelectDialog::OnInitIDMap() {
  BeginIDMap(u"DLG_PLG");
  DlgItem(IDC_T_NAME, u"DLG_PLG_T_NAME", TRUE);
  DlgItem(IDC_NAME, u"DLG_PLG_NAME", FALSE);
  DlgItem(IDC_T_DESC, u"DLG_PLG_T_DESC", TRUE);
  DlgItem(IDC_DESC, u"DLG_PLG_DESC", FALSE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

BOOL CQVPLGSelectDialog::OnInitSettings() {
  if (!m_comboName.BuildList(m_list, u"")) {
    // ShowModal then returns -1, which DoDialog treats as not OK.
    EndDialog(-1);
    return FALSE;
  }
  m_comboName.ForceSelectEx(m_nSelected, FALSE);
  RefreshDescription();
  return TRUE;
}

void CQVPLGSelectDialog::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_NAME, m_comboName);
  DDX_Control(dx, IDC_DESC, m_editDesc);
}

void CQVPLGSelectDialog::OnOK() {
  // Read before the base class closes the window, and the combo box with it.
  m_nSelected = m_comboName.GetCurSel();
  CQVDialog::OnOK();
}

void CQVPLGSelectDialog::OnNameChange() { RefreshDescription(); }

void CQVPLGSelectDialog::RefreshDescription() {
  CString path;
  // With no selection GetCurSel gives -1 and Get fails, so the empty path empties the description.
  if (!m_list.Get(m_comboName.GetCurSel(), path)) path.Empty();
  m_editDesc.SetPluginDescription(path, u"");
}
