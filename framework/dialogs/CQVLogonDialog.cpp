/*
 * Implements a logon dialog and a change-password dialog, each loaded from a named template with
 * its items mapped to text keys. A Do call stores its argument and runs the dialog modally.
 * DoDataExchange binds the edit members to their item ids, and OnInitSettings then fills those
 * edits. OnOK reads what was typed and asks the derived class's hooks; it then either closes with
 * OK or shows a message and keeps the dialog open.
 */
#include "framework/dialogs/CQVLogonDialog.h"

#include "foundation/language/KernelEntry.h"
#include "platform/ui/afx/CDataExchange.h"

IMPLEMENT_DYNAMIC(CQVLogonDialog, CQVDialog)
IMPLEMENT_DYNAMIC(CQVChangePasswordDialog, CQVDialog)

namespace {
// Item ids shared by DlgItem and DDX_Control; each must name the same item in the dialog template.
enum : int {
  kLogonInfoUserName = 1014,
  kLogonInfoPassword = 1015,
  kLogonUserName = 1016,
  kLogonPassword = 1017,
  kCpwInfoNew = 1019,
  kCpwNew = 1020,
  kCpwInfoRetype = 1021,
  kCpwRetype = 1022,
  kCpwInfoOld = 1023,
  kCpwOld = 1024,
};

CString TextOf(const CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  return text;
}
}  // namespace

// ---- Logon ------------------------------------------------------------------------------------

CQVLogonDialog::CQVLogonDialog(CWnd* parent) : CQVDialog(u"QVKERNEL_IDD_LOGON", parent) {
  SetRCMModule(QVKernelInstance());
}

BOOL CQVLogonDialog::DoLogon(LPCWSTR userName) {
  // A null name becomes empty, and trimming means " admin " is shown as "admin".
  m_strUserName = userName ? userName : u"";
  m_strUserName.Trim();
  // Emptied so that a reused dialog object never shows the password accepted on an earlier run.
  m_strPassword.Empty();
  return ShowModal() == IDOK;
}

BOOL CQVLogonDialog::OnInitIDMap() {
  BeginIDMap(u"DLG_LOGON");
  DlgItem(kLogonInfoUserName, u"DLG_LOGON_INFO_USERNAME", TRUE);
  DlgItem(kLogonInfoPassword, u"DLG_LOGON_INFO_PASSWORD", TRUE);
  DlgItem(kLogonUserName, u"DLG_LOGON_USERNAME", FALSE);
  DlgItem(kLogonPassword, u"DLG_LOGON_PASSWORD", FALSE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

BOOL CQVLogonDialog::OnInitSettings() {
  // Needs the edits already bound by DoDataExchange, or the text reaches no window.
  m_editUserName.SetWindowText(m_strUserName);
  m_editPassword.SetWindowText(m_strPassword);
  return TRUE;
}

void CQVLogonDialog::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, kLogonUserName, m_editUserName);
  DDX_Control(dx, kLogonPassword, m_editPassword);
}

void CQVLogonDialog::OnOK() {
  const CString typedName = TextOf(m_editUserName);
  const CString typedPassword = TextOf(m_editPassword);
  // Stored before Logon runs; assigning after the call would overwrite a name the hook put into
  // m_strUserName.
  m_strUserName = typedName;
  m_strPassword = typedPassword;
  // On refusal the dialog stays open and both fields keep what was typed.
  if (!Logon(typedName, typedPassword)) {
    InfoMsg(u"MSG_DLG_LOGON_WRONGUSERNAMEORPASSWORD");
    m_editPassword.SetFocus();
    m_editPassword.SetSel(0, -1);
    return;
  }
  CQVDialog::OnOK();
}

// ---- Change password --------------------------------------------------------------------------

CQVChangePasswordDialog::CQVChangePasswordDialog(CWnd* parent) : CQVDialog(u"QVKERNEL_IDD_CHANGEPASSWORD", parent) {
  SetRCMModule(QVKernelInstance());
}

BOOL CQVChangePasswordDialog::DoChangePassword(LPCWSTR userName) {
  // Not trimmed, unlike DoLogon; no field shows this name, it only reaches the hooks through the
  // object.
  m_strUserName = userName ? userName : u"";
  return ShowModal() == IDOK;
}

BOOL CQVChangePasswordDialog::OnInitIDMap() {
  BeginIDMap(u"DLG_CPW");
  DlgItem(kCpwInfoOld, u"DLG_CPW_INFO_OLDPASSWORD", TRUE);
  DlgItem(kCpwInfoNew, u"DLG_CPW_INFO_NEWPASSWORD", TRUE);
  DlgItem(kCpwInfoRetype, u"DLG_CPW_INFO_RETYPE", TRUE);
  DlgItem(kCpwOld, u"DLG_CPW_OLDPASSWORD", FALSE);
  DlgItem(kCpwNew, u"DLG_CPW_NEWPASSWORD", FALSE);
  DlgItem(kCpwRetype, u"DLG_CPW_RETYPE", FALSE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

BOOL CQVChangePasswordDialog::OnInitSettings() {
  for (CEdit* edit : {&m_editOldPassword, &m_editNewPassword, &m_editRetype}) {
    // With kMaxLength 20 the limit is 21: pasting 25 characters leaves 21, which OnOK then refuses
    // as too long.
    edit->LimitText(kMaxLength + 1);
    // All three fields start empty each time the dialog is shown.
    edit->SetWindowText(u"");
  }
  return TRUE;
}

void CQVChangePasswordDialog::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, kCpwOld, m_editOldPassword);
  DDX_Control(dx, kCpwNew, m_editNewPassword);
  DDX_Control(dx, kCpwRetype, m_editRetype);
}

void CQVChangePasswordDialog::OnOK() {
  const CString oldPassword = TextOf(m_editOldPassword);
  const CString newPassword = TextOf(m_editNewPassword);
  const CString retyped = TextOf(m_editRetype);
  LPCWSTR refusal = nullptr;
  // The first failing check decides the message, and ChangePassword runs only when all others
  // pass. With the right old password and "abc" typed twice, the length 3 is below 4 and the
  // result is MSG_DLG_CPW_LOWVALUE.
  if (!CheckUserPassword(oldPassword)) refusal = u"MSG_DLG_CPW_INVALIDOLDPASSWORD";
  else if (newPassword != retyped) refusal = u"MSG_DLG_CPW_PASSWORDIDENTICAL";
  else if (newPassword.GetLength() < kMinLength) refusal = u"MSG_DLG_CPW_LOWVALUE";
  else if (newPassword.GetLength() > kMaxLength) refusal = u"MSG_DLG_CPW_OVERLENGTH";
  else if (!ChangePassword(newPassword)) refusal = u"MSG_DLG_CPW_CANNOTCHANGEPASSWORD";
  // Any refusal keeps the dialog open with the typed texts unchanged.
  if (refusal) {
    InfoMsg(refusal);
    return;
  }
  CQVDialog::OnOK();
}
