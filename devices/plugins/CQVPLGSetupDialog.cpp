/*
 * Runs the plug-in set-up: DoDialog searches, copies the caller's configuration and shows the
 * dialog. The combo box picks a plug-in, and RefreshConfig runs its interface in m_frameConfig,
 * with m_strUIPath naming the one that is up. OK ends that interface into m_configuration, and
 * only then does DoDialog hand path and configuration back.
 */
#include "devices/plugins/CQVPLGSetupDialog.h"

#include "devices/plugins/QVPLGDialogSearch.h"
#include "foundation/language/KernelEntry.h"
#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/afx/MessageMap.h"

IMPLEMENT_DYNAMIC(CQVPLGSetupDialog, CQVDialog)

BEGIN_MESSAGE_MAP(CQVPLGSetupDialog, CQVDialog)
  ON_CBN_SELCHANGE(CQVPLGSetupDialog::IDC_NAME, &CQVPLGSetupDialog::OnNameChange)
END_MESSAGE_MAP()

CQVPLGSetupDialog::CQVPLGSetupDialog(CWnd* parent) : CQVDialog(u"DLG_PLS", parent) {
  SetRCMModule(QVKernelInstance());
}

BOOL CQVPLGSetupDialog::DoDialog(LPCWSTR root, DWORD type, LPCWSTR extension, CString& path,
                                 CDPXGMemBuffer& configuration) {
  if (!QVPLGSearchForDialog(*this, m_list, root, type, extension, path, u"MSG_DLG_PLS_ER_FAILFIND",
                            u"MSG_DLG_PLS_ER_NOPLUGIN", m_nSelected))
    return FALSE;
  // The caller's configuration belongs to the caller's plug-in only.
  if (m_nSelected < 0) {
    // When no entry was selected for `path`, nothing of the caller's configuration is carried
    // over.
    m_configuration.Free();
  } else if (!m_configuration.Copy(configuration)) {
    // When the copy fails the user is asked: Yes goes on with an empty configuration, No ends with
    // FALSE and nothing changed.
    if (!YesNoMsg(u"MSG_DLG_PLS_YN_UNKNOWN")) return FALSE;
    m_configuration.Free();
  }
  // No interface is up yet, so the first RefreshConfig starts one without ending another.
  m_strUIPath.Empty();
  m_bConfigured = FALSE;

  if (ShowModal() != IDOK || !m_bConfigured) return FALSE;
  CString chosen;
  if (!m_list.Get(m_nSelected, chosen)) return FALSE;
  path = chosen;
  // path and configuration are written only here, after OK, a handed-back configuration and a
  // successful Get.
  configuration.MoveFrom(m_configuration);
  return TRUE;
}

BOOL CQVPLGSetupDialog::OnInitIDMap() {
  BeginIDMap(u"DLG_PLS");
  DlgItem(IDC_T_NAME, u"DLG_PLS_T_NAME", TRUE);
  DlgItem(IDC_NAME, u"DLG_PLS_NAME", FALSE);
  DlgItem(IDC_T_CONFIG, u"DLG_PLS_T_CONFIG", TRUE);
  DlgItem(IDC_CONFIG, u"DLG_PLS_CONFIG", FALSE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

BOOL CQVPLGSetupDialog::OnInitSettings() {
  CRect place;
  // The frame is created at the template rectangle of IDC_CONFIG, which is why DoDataExchange does
  // not bind IDC_CONFIG.
  if (!GetDlgItemTemplate(IDC_CONFIG, place, TRUE) ||
      !m_frameConfig.CreateEx(0, WS_CHILD | WS_VISIBLE, place, this, IDC_CONFIG) ||
      !m_comboName.BuildList(m_list, u"")) {
    // ShowModal then returns -1, which DoDialog treats as not OK.
    EndDialog(-1);
    return FALSE;
  }
  m_comboName.ForceSelectEx(m_nSelected, FALSE);
  RefreshConfig();
  return TRUE;
}

void CQVPLGSetupDialog::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_NAME, m_comboName);
}

void CQVPLGSetupDialog::OnOK() {
  m_nSelected = m_comboName.GetCurSel();
  // A plug-in showing the error page, or refusing to end, has no configuration to hand back: the
  // caller keeps the one it has rather than getting an empty one.
  m_bConfigured = m_nSelected >= 0 && m_frameConfig.EndPluginUI(m_configuration);
  if (!m_bConfigured) m_configuration.Free();
  // The interface has ended, so emptying m_strUIPath keeps RefreshConfig from ending it again.
  m_strUIPath.Empty();
  CQVDialog::OnOK();
}

void CQVPLGSetupDialog::OnNameChange() { RefreshConfig(); }

void CQVPLGSetupDialog::RefreshConfig() {
  const int selected = m_comboName.GetCurSel();
  // With no selection the interface that is up stays as it is.
  if (selected < 0) return;
  CString path;
  if (!m_list.Get(selected, path)) path.Empty();
  RefreshConfig(path);
}

void CQVPLGSetupDialog::RefreshConfig(LPCWSTR path) {
  CString pluginPath(path ? path : u"");
  pluginPath.Trim();
  // Compared without case: choosing the plug-in that is up already keeps its interface and
  // configuration.
  if (pluginPath.CompareNoCase(m_strUIPath) == 0) return;
  if (!m_strUIPath.IsEmpty()) {
    // What was set up for the previous plug-in means nothing to the next.
    m_frameConfig.EndPluginUI(m_configuration);
    m_configuration.Free();
  }
  // For the first plug-in m_configuration still holds the caller's copy; after a switch it is
  // empty.
  m_frameConfig.BeginPluginUI(pluginPath, m_configuration, u"");
  m_strUIPath = pluginPath;
}
