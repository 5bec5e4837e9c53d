#pragma once
#pragma GCC visibility push(default)
// CQVPLGDescBox: an edit control that describes one plug-in library in its window text. The
// description is put together from the kernel's text templates: each item template
// ("STR_PLG_DESC_NAME", ...) takes its value at its placeholder ("<%name%>", ...), then the filled
// items take the places of the same placeholders in "STR_PLG_DESC". "<%br%>" in a template is a
// line break (CR LF). Values are put in as they are: a placeholder inside a plug-in's text stays
// text.

#include "platform/ui/afx/CEdit.h"

class CQVPLGDescBox : public CEdit {
  DECLARE_DYNAMIC(CQVPLGDescBox)
public:
  // Connects the library at `path` with `language` (empty: the current language) for the question
  // and shows its description, or the message that says why there is none. An empty path empties
  // the text; nothing happens without a window.
  void SetPluginDescription(LPCWSTR path, LPCWSTR language);

protected:
  // A text of the kernel's language file as it stands; FALSE when the key has none.
  virtual BOOL LoadText(LPCWSTR key, CString& text);
  // The same with "<%br%>" made a line break.
  virtual BOOL LoadTemplate(LPCWSTR key, CString& text);
  // "major.minor.build" of a packed version (bits 24-31, 16-23, 0-15).
  static void FormatVersion(DWORD version, CString& text);
  // The template of `key` with `value` at `placeholder`; FALSE when the template is missing.
  BOOL FormatItem(LPCWSTR key, LPCWSTR placeholder, LPCWSTR value, CString& result);
  BOOL FormatDescription(DWORD shellVersion, DWORD type, DWORD apiVersion, DWORD version, LPCWSTR name,
                         LPCWSTR description, LPCWSTR copyright, LPCWSTR filename, CString& result);
  BOOL FormatDescription(LPCWSTR shellVersion, LPCWSTR type, LPCWSTR apiVersion, LPCWSTR version, LPCWSTR name,
                         LPCWSTR description, LPCWSTR copyright, LPCWSTR filename, CString& result);
};
#pragma GCC visibility pop
