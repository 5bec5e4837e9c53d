/*
 * Implements the button cell. Create makes the edit-with-button at the cell's rectangle under the
 * editor parent, using the cell's ID as its control ID. A button click puts the callback's text
 * (the current text when there is no callback) into the editor, ends the edit and repaints the
 * grid. Plain Enter and losing the focus also end an open edit.
 */
#include "framework/grids/CDPXPropertyGridButtonItem.h"

#include "framework/grids/CDPXPropertyGrid.h"
#include "framework/grids/CDPXPropertyGridRow.h"
#include "platform/gdi/CFont.h"
#include "platform/ui/win/winuser.h"

IMPLEMENT_DYNAMIC(CDPXPropertyGridButtonItem, CDPXEditWithButton)

BEGIN_MESSAGE_MAP(CDPXPropertyGridButtonItem, CDPXEditWithButton)
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

BOOL CDPXPropertyGridButtonItem::Create(DWORD buttonStyle, DWORD styles) {
  if (!GetGrid()) return FALSE;
  if (styles & ES_READONLY) CDPXPropertyGridItem::SetReadOnly(TRUE);
  if (!CDPXEditWithButton::Create(buttonStyle, 0, u"", WS_CHILD | ES_AUTOHSCROLL | styles, GetCellRect(),
                                  EditorParent(), static_cast<UINT>(GetID())))
    return FALSE;
  if (CFont* font = EditorFont()) SetFont(font, FALSE);
  return TRUE;
}

void CDPXPropertyGridButtonItem::Paint(CDC* dc, const RECT& rect) { PaintText(dc, rect, m_text, TRUE); }

void CDPXPropertyGridButtonItem::OnClickButton() {
  // The chosen text goes through the editor, so that ending the edit marks a change as a typed one.
  SetWindowText(m_callback ? m_callback(GetRow(), this, m_user) : m_text);
  ClearEndGuard();
  StopEdit();
  if (CDPXPropertyGrid* grid = GetGrid()) grid->Redraw();
}

void CDPXPropertyGridButtonItem::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // The high bit of GetKeyState means Ctrl is held, so Ctrl+Enter goes to the base handler without
  // ending the edit.
  const BOOL ends = key == VK_RETURN && !(GetKeyState(VK_CONTROL) & 0x8000);
  if (ends) StopEdit();
  CDPXEditWithButton::OnKeyDown(key, repeat, flags);
  // The keys go back to the rows, as after Enter in a text cell.
  if (ends)
    if (CWnd* pane = EditorParent()) pane->SetFocus();
}

void CDPXPropertyGridButtonItem::OnKillFocus(CWnd* next) {
  if (IsEditing()) StopEdit();
  CDPXEditWithButton::OnKillFocus(next);
}

// Asking for all keys keeps a surrounding dialog from taking Enter, Tab or Esc away from the
// editor.
UINT CDPXPropertyGridButtonItem::OnGetDlgCode() { return CDPXEditWithButton::OnGetDlgCode() | DLGC_WANTALLKEYS; }
