// SelectDialog: the list of sources; a double click picks as the Select button does.
#include "platform/twain/SelectDialog.h"

#include "platform/core/CString.h"
#include "platform/core/module.h"
#include "platform/twain/SourceDialog.h"
#include "platform/twain/dialogids.h"
#include "platform/ui/win/winctrl.h"

namespace qvtwain {
namespace {

// The dialog ends with the picked line's index + 1, or 0 for Cancel: the dialog box answers -1 when
// it could not be created.
constexpr INT_PTR kEndedByCancel = 0;

// Passed by address as the dialog's init parameter; it lives on ChooseSource's stack for the whole
// modal run, so the pointer stays valid for as long as the dialog can read it.
struct Choice {
  const std::vector<std::string>* lines;
  int current;
};

INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* choice = reinterpret_cast<const Choice*>(lParam);
    HWND list = GetDlgItem(dialog, IDC_SOURCE_LIST);
    for (const std::string& line : *choice->lines)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CString::FromUtf8(line).GetString()));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(choice->current), 0);
    SetFocus(list);
    // Answering FALSE after SetFocus leaves the focus on the list instead of the template's
    // default control.
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const bool picked = id == IDOK || (id == IDC_SOURCE_LIST && HIWORD(wParam) == LBN_DBLCLK);
  if (picked) {
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_SOURCE_LIST, LB_GETCURSEL, 0, 0);
    if (index >= 0) EndDialog(dialog, index + 1);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, kEndedByCancel);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int ChooseSource(HWND owner, const std::vector<std::string>& lines, int current) {
  if (!SourceDialog::CanShow()) return kSelectNotShown;
  // A handle that is no longer a window is dropped, so the dialog is shown without an owner.
  if (owner && !IsWindow(owner)) owner = nullptr;
  const DialogTemplate* form = SourceDialog::Template(u"QVTWAIN_IDD_SELECT");
  if (!form) return kSelectNotShown;
  Choice choice {&lines, current};
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleFromAddress(reinterpret_cast<const void*>(&Procedure)), form,
                                                 owner, &Procedure, reinterpret_cast<LPARAM>(&choice));
  if (answer == kEndedByCancel) return kSelectCancelled;
  // Any answer outside 1..lines.size() reports kSelectNotShown, and that includes -1 from a dialog
  // that could not be created.
  if (answer < 1 || answer > static_cast<INT_PTR>(lines.size())) return kSelectNotShown;
  return static_cast<int>(answer - 1);
}

}  // namespace qvtwain
