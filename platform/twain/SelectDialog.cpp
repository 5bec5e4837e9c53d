// SelectDialog: the list of sources; a double click picks as the Select button does.
#include "platform/twain/SelectDialog.h"

#include "platform/core/CString.h"
#include "platform/core/module.h"
#include "platform/twain/SourceDialog.h"
#include "platform/twain/dialogids.h"
#include "platform/ui/win/winctrl.h"

namespace qvtwain {
namespace {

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
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const bool picked = id == IDOK || (id == IDC_SOURCE_LIST && HIWORD(wParam) == LBN_DBLCLK);
  if (picked) {
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_SOURCE_LIST, LB_GETCURSEL, 0, 0);
    if (index >= 0) EndDialog(dialog, index);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, kSelectCancelled);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int ChooseSource(HWND owner, const std::vector<std::string>& lines, int current) {
  if (!SourceDialog::CanShow()) return kSelectNotShown;
  if (owner && !IsWindow(owner)) owner = nullptr;
  const DialogTemplate* form = SourceDialog::Template(u"QVTWAIN_IDD_SELECT");
  if (!form) return kSelectNotShown;
  Choice choice {&lines, current};
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleFromAddress(reinterpret_cast<const void*>(&Procedure)), form,
                                                 owner, &Procedure, reinterpret_cast<LPARAM>(&choice));
  if (answer < kSelectCancelled || answer >= static_cast<INT_PTR>(lines.size())) return kSelectNotShown;
  return static_cast<int>(answer);
}

}  // namespace qvtwain
