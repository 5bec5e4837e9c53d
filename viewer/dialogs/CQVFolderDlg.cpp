/*
 * Runs the shell folder browser for CQVFolderDlg::Browse through Picker, a CQVFolderBrowser
 * subclass. When the browser window is up, Picker raises the folder tree over the title line,
 * finds the window's "Edit" child and sets the caption. From then on it keeps that edit box
 * showing the file system path of the selected folder. Browse opens on the caller's path and gives
 * back the chosen folder, or an empty string on cancel.
 */
#include "viewer/dialogs/CQVFolderDlg.h"

#include "framework/dialogs/CQVFolderBrowser.h"

#include <vector>

IMPLEMENT_DYNAMIC(CQVFolderDlg, CObject)

namespace {

// How far the tree grows up over the browser's title line.
constexpr int kTreeRaise = 28;

// m_pEdit is set only in OnInitialized, so a browser without an "Edit" child leaves OnSelChanged
// doing nothing.
class Picker : public CQVFolderBrowser {
public:
  explicit Picker(CWnd* owner) : CQVFolderBrowser(owner) {}

protected:
  void OnInitialized(CWnd* dialog) override {
    if (!dialog) return;
    if (CWnd* tree = FindChild(*dialog, WC_BROWSEFOLDERTREEW)) {
      CRect rect;
      tree->GetWindowRect(&rect);
      // GetWindowRect gives screen coordinates, but SetWindowPos on a child takes its parent's
      // client coordinates, so the rectangle is converted first.
      dialog->ScreenToClient(&rect);
      // Above the title line it now reaches over, which would otherwise cover its first folder.
      tree->SetWindowPos(&CWnd::wndTop, rect.left, rect.top - kTreeRaise, rect.Width(), rect.Height() + kTreeRaise,
                         SWP_NOACTIVATE);
    }
    m_pEdit = FindChild(*dialog, u"Edit");
    dialog->SetWindowText(u"Set Folder....");
    CQVFolderBrowser::OnInitialized(dialog);
  }

  void OnSelChanged(CWnd*, ITEMIDLIST* list) override {
    if (!m_pEdit) return;
    std::vector<WCHAR> path(kShellLongPath);
    // The buffer holds kShellLongPath wide characters; a null list, or a selection with no file
    // system path, clears the edit box.
    m_pEdit->SetWindowText(list && SHGetPathFromIDListEx(list, path.data(), kShellLongPath, 0) ? path.data() : u"");
  }

private:
  // EnumChildWindows also walks grandchildren. The callback stops at the first window whose class
  // name matches exactly and case-sensitively (class names are read into 64 characters at most);
  // with no match the result is nullptr.
  static CWnd* FindChild(CWnd& dialog, LPCWSTR className) {
    struct Search {
      LPCWSTR className;
      HWND found;
    } search {className, nullptr};
    ::EnumChildWindows(
        dialog.GetSafeHwnd(),
        [](HWND child, LPARAM data) {
          auto* s = reinterpret_cast<Search*>(data);
          WCHAR name[64] {};
          ::GetClassNameW(child, name, 64);
          if (CString(name) != s->className) return TRUE;
          s->found = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? CWnd::FromHandle(search.found) : nullptr;
  }

  CWnd* m_pEdit { nullptr };
};

}  // namespace

BOOL CQVFolderDlg::Browse(CWnd* owner, CString& path) {
  Picker picker(owner);
  picker.SetTitle(m_strTitle);
  picker.SetFlags(m_nExtraFlags | BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
  picker.SetDefault(path);
  const BOOL chosen = picker.Browse(m_strPath);
  // On cancel the caller's path is emptied, so callers check the return value before using it, as
  // OnBrowse does.
  path = chosen ? m_strPath : CString();
  return chosen;
}
