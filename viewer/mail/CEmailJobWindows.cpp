/*
 * Shows the e-mail job's messages through the dialog helper, with texts loaded by key, and runs
 * the sending behind a modal CProgressDlg that belongs to the parent window.
 */
#include "viewer/mail/CEmailJobWindows.h"

#include "viewer/mail/CProgressDlg.h"

void CEmailJobWindows::ErrorMsg(LPCWSTR textKey, const CString& mailClient) {
  CString text;
  m_helper.LoadText(textKey, text);
  text.Replace(u"<%mailclient%>", mailClient);
  m_helper._ErrorMsg(text);
}

BOOL CEmailJobWindows::YesNoMsg(LPCWSTR textKey) { return m_helper.YesNoMsg(textKey); }

void CEmailJobWindows::InfoText(const CString& text) { m_helper._InfoMsg(text); }

void CEmailJobWindows::RunWithProgress(int steps, const std::function<void(const Step& step)>& work) {
  CProgressDlg dialog(m_pParent);
  dialog.Run(steps, work);
}
