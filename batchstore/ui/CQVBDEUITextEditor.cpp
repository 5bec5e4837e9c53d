/*
 * Runs a modal dialog over one text. EditText copies the text in and shows the dialog.
 * OnInitSettings puts the text into the edit bound by DoDataExchange and sets the read-only flag.
 * OnOK reads the edit back before the dialog closes, so the caller's text changes only on OK.
 */
#include "batchstore/ui/CQVBDEUITextEditor.h"

#include "foundation/language/KernelEntry.h"
#include "platform/ui/afx/CDataExchange.h"

IMPLEMENT_DYNAMIC(CQVBDEUITextEditor, CQVDialog)

namespace {
enum : int { kText = 1027, kInfoText = 1028 };
}

CQVBDEUITextEditor::CQVBDEUITextEditor(CWnd* parent) : CQVDialog(u"QVKERNEL_IDD_BDETEXTEDITOR", parent) {
  SetRCMModule(QVKernelInstance());
}

BOOL CQVBDEUITextEditor::EditText(CString& text, BOOL readOnly) {
  m_strText = text;
  m_bReadOnly = readOnly;
  // Any result other than IDOK leaves the caller's text as it was.
  if (ShowModal() != IDOK) return FALSE;
  text = m_strText;
  return TRUE;
}

BOOL CQVBDEUITextEditor::OnInitIDMap() {
  BeginIDMap(u"DLG_BDETEXTEDITOR");
  DlgItem(kInfoText, u"DLG_BDETE_INFO_TEXT", TRUE);
  DlgItem(kText, u"DLG_BDETE_TEXT", FALSE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

BOOL CQVBDEUITextEditor::OnInitSettings() {
  m_editText.SetReadOnly(m_bReadOnly);
  m_editText.SetWindowText(m_strText);
  return TRUE;
}

void CQVBDEUITextEditor::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, kText, m_editText);
}

void CQVBDEUITextEditor::OnOK() {
  // This must happen before the base OnOK closes the dialog and its edit.
  m_editText.GetWindowText(m_strText);
  CQVDialog::OnOK();
}
