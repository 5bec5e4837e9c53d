#pragma once
#pragma GCC visibility push(default)
// CQVBDEUITextEditor: a small modal dialog that edits one multi-line text, or only shows it when
// read-only. The index grid opens it for long text fields; capture programs may use it directly.
// Lines of the text end in CR LF, in and out.

#include "framework/dialogs/CQVDialog.h"
#include "platform/ui/afx/CEdit.h"

class CQVBDEUITextEditor : public CQVDialog {
  DECLARE_DYNAMIC(CQVBDEUITextEditor)
public:
  explicit CQVBDEUITextEditor(CWnd* parent = nullptr);

  // Runs the dialog over `text`. TRUE when it ended with OK, and `text` then holds what the edit
  // held (the same text in read-only mode); FALSE otherwise, with `text` unchanged.
  BOOL EditText(CString& text, BOOL readOnly);

protected:
  void OnOK() override;
  BOOL OnInitIDMap() override;
  BOOL OnInitSettings() override;
  void DoDataExchange(CDataExchange* dx) override;

  CString m_strText;
  BOOL m_bReadOnly {FALSE};
  CEdit m_editText;
};
#pragma GCC visibility pop
