// The file dialog: a folder, its files by the chosen filter, a name, and the program's panel below.

#include "platform/ui/afx/CFileDialog.h"

#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/internal/ControlWidget.h"
#include "platform/ui/internal/DialogManager.h"
#include "platform/ui/internal/UiModule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace qvui {

namespace {

struct Filter {
  QString text;
  QStringList patterns;
};

// One entry of the file-type list: the label shown in the type box and the wildcard patterns its
// files must match.
std::vector<Filter> ParseFilters(LPCWSTR filter) {
  std::vector<Filter> out;
  // Reads the record's filter list as label and pattern pairs, each text ending in a null. It
  // stops at the double null, or at a label with nothing after it. Patterns split on semicolons
  // and empty pieces are dropped, so the label "Text" with "*.txt;*.log" gives {"*.txt", "*.log"}.
  // A null filter gives an empty list.
  for (LPCWSTR p = filter; p && *p;) {
    QString text = ToQt(p);
    // Steps past the text and its terminating null.
    p += text.size() + 1;
    // A label with no pattern text after it ends the list without adding an entry.
    if (!*p) break;
    QString patterns = ToQt(p);
    p += patterns.size() + 1;
    out.push_back({text, patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)});
  }
  return out;
}

// An empty pattern list, from no filters or no selected type, lets every file through. Each
// pattern is trimmed, so "*.a; *.b" works. "*" and "*.*" accept every name, including names
// without a dot, which the wildcard form of "*.*" would not match. Other patterns match without
// regard to case, so "*.TXT" accepts "notes.txt".
bool MatchesAny(const QString& name, const QStringList& patterns) {
  if (patterns.isEmpty()) return true;
  for (QString pattern : patterns) {
    pattern = pattern.trimmed();
    if (pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*")) return true;
    QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
    if (re.match(name).hasMatch()) return true;
  }
  return false;
}

// The panel of GetOpenFileNameW callers: a template with their hook as its procedure.
const DialogTemplate& EmptyPanel() {
  // Built once: a child template of control style with no items. It gives a hook, or a CFileDialog
  // without a template of its own, a window below the dialog's items.
  static const DialogTemplate panel = [] {
    DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL;
    return t;
  }();
  return panel;
}

}  // namespace

// The modal frame that GetOpenFileNameW, GetSaveFileNameW and CFileDialog share. It reads its
// settings from the caller's record and writes the result into that same record by reference, so
// the record must outlive the frame. m_panel, when given, hears OnFileNameOK before the dialog
// closes.
class FileDialogFrame : public CDialog {
public:
  FileDialogFrame(OPENFILENAMEW& ofn, bool open, CFileDialog* panel) : m_ofn(ofn), m_open(open), m_panel(panel) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    TranslateDialog(m_hWnd);
    if (m_ofn.lpstrTitle) SetWindowText(m_ofn.lpstrTitle);
    else SetWindowText(FromQt(UiText("QFileDialog", m_open ? "Open" : "Save As")));
    SetDlgItemText(IDOK, FromQt(UiText("QFileDialog", m_open ? "&Open" : "&Save")));
    m_filters = ParseFilters(m_ofn.lpstrFilter);
    for (size_t i = 0; i < m_filters.size(); ++i)
      SendDlgItemMessage(IDC_FILE_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_filters[i].text.utf16()));
    // nFilterIndex is 1-based. Zero or a number beyond the list falls back to the first filter: 3
    // with two filters selects index 0.
    int index = m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= m_filters.size() ? static_cast<int>(m_ofn.nFilterIndex) - 1 : 0;
    if (!m_filters.empty()) SendDlgItemMessage(IDC_FILE_TYPE, CB_SETCURSEL, static_cast<WPARAM>(index));
    QString file = m_ofn.lpstrFile ? ToQt(m_ofn.lpstrFile) : QString();
    QString folder = m_ofn.lpstrInitialDir ? ToQt(m_ofn.lpstrInitialDir) : QString();
    // An absolute lpstrFile wins over lpstrInitialDir and splits into the folder shown and the
    // name typed: "/a/b/c.txt" opens /a/b with "c.txt" in the name box.
    if (QFileInfo(file).isAbsolute()) {
      folder = QFileInfo(file).absolutePath();
      file = QFileInfo(file).fileName();
    }
    // Never the program's own folder by chance: without a folder of the caller's the documents.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = DocumentsFolder();
    // This is the last resort, for when the documents folder does not exist either.
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    SetDlgItemText(IDC_FILE_NAME, reinterpret_cast<LPCWSTR>(file.utf16()));
    Navigate(folder);
    MakePanel();
    ::SetFocus(GetDlgItem(IDC_FILE_NAME)->GetSafeHwnd());
    ::SendDlgItemMessageW(m_hWnd, IDC_FILE_NAME, EM_SETSEL, 0, -1);
    // FALSE because the focus was already placed by hand on the name box, with its text selected.
    return FALSE;
  }

  void OnOK() override {
    HWND focus = ::GetFocus();
    // Enter in the folder box goes to the typed folder instead of accepting. A folder that does
    // not exist beeps and leaves the dialog as it was.
    if (focus == ::GetDlgItem(m_hWnd, IDC_FILE_FOLDER)) {
      CString typed;
      GetDlgItemText(IDC_FILE_FOLDER, typed);
      if (!Navigate(ToQt(typed).trimmed())) MessageBeep(0);
      return;
    }
    CString typedName;
    GetDlgItemText(IDC_FILE_NAME, typedName);
    QString name = ToQt(typedName).trimmed();
    // An empty name opens the selected entry if it is a folder. A selected file does nothing here,
    // because selecting a file already copies its name into the box.
    if (name.isEmpty()) {
      int sel = static_cast<int>(SendDlgItemMessage(IDC_FILE_LIST, LB_GETCURSEL));
      // Item data 1 marks a folder. A list position indexes m_entries, because Navigate fills both
      // in the same order.
      if (sel >= 0 && SendDlgItemMessage(IDC_FILE_LIST, LB_GETITEMDATA, static_cast<WPARAM>(sel)))
        Navigate(QDir(m_folder).filePath(m_entries[static_cast<size_t>(sel)]));
      return;
    }
    // A relative name is resolved against the folder shown, so "sub/x.txt" picks a file in a
    // subfolder.
    QString path = QDir::isAbsolutePath(name) ? name : QDir(m_folder).filePath(name);
    // A typed folder is entered instead of returned, and the name box is cleared.
    if (QFileInfo(path).isDir()) {
      Navigate(path);
      SetDlgItemText(IDC_FILE_NAME, u"");
      return;
    }
    // The default extension is added only when the name has no suffix, and a leading dot in
    // lpstrDefExt is dropped. "report" with "txt" or ".txt" becomes "report.txt", while
    // "report.md" stays as typed.
    if (QFileInfo(path).suffix().isEmpty() && m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) {
      QString ext = ToQt(m_ofn.lpstrDefExt);
      if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
      path += QLatin1Char('.') + ext;
    }
    path = QDir::cleanPath(path);
    // A failed check leaves the dialog open; Check has already shown the reason.
    if (!Check(path)) return;
    // When the buffer is too small the dialog ends with IDABORT. The caller then gets FALSE, and
    // CommDlgExtendedError gives FNERR_BUFFERTOOSMALL.
    if (!Deliver(path)) {
      EndDialog(IDABORT);
      return;
    }
    // The panel sees the path already written to the record. A TRUE from OnFileNameOK keeps the
    // dialog open.
    if (m_panel && m_panel->OnFileNameOK()) return;
    EndDialog(IDOK);
  }

  void OnCancel() override { EndDialog(IDCANCEL); }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_FILE_UP && code == BN_CLICKED) {
      // A folder's absolutePath is its parent, and at "/" it is "/" again, so Up stays put at the
      // root.
      Navigate(QFileInfo(m_folder).absolutePath());
      return TRUE;
    }
    if (id == IDC_FILE_TYPE && code == CBN_SELCHANGE) {
      // The type just chosen is written back to the record at once, 1-based, and the folder is
      // listed again with its patterns.
      m_ofn.nFilterIndex = static_cast<DWORD>(SendDlgItemMessage(IDC_FILE_TYPE, CB_GETCURSEL) + 1);
      Navigate(m_folder);
      return TRUE;
    }
    // A click on a file copies its name into the name box; a click on a folder leaves the name
    // alone. A double click also enters the folder, or accepts the file through OnOK, which reads
    // the name just set.
    if (id == IDC_FILE_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
      int sel = static_cast<int>(SendDlgItemMessage(IDC_FILE_LIST, LB_GETCURSEL));
      if (sel < 0) return TRUE;
      bool folder = SendDlgItemMessage(IDC_FILE_LIST, LB_GETITEMDATA, static_cast<WPARAM>(sel)) != 0;
      const QString& entry = m_entries[static_cast<size_t>(sel)];
      if (!folder) SetDlgItemText(IDC_FILE_NAME, reinterpret_cast<LPCWSTR>(entry.utf16()));
      if (code == LBN_DBLCLK) {
        if (folder) Navigate(QDir(m_folder).filePath(entry));
        else OnOK();
      }
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

private:
  // A relative path is resolved against the current folder. Nothing changes, and false is
  // returned, unless the path is an existing folder. The list is then rebuilt with subfolders
  // first, each with a trailing slash and item data 1, followed by the files the selected type
  // allows, each group sorted by name without regard to case. m_entries keeps the bare names in
  // the order they were added.
  bool Navigate(const QString& wanted) {
    QString folder = QDir::isAbsolutePath(wanted) ? wanted : QDir(m_folder).filePath(wanted);
    if (!QFileInfo(folder).isDir()) return false;
    // The folder is stored absolute and cleaned, so "." and ".." typed in the folder box do not
    // pile up in the path.
    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    SetDlgItemText(IDC_FILE_FOLDER, reinterpret_cast<LPCWSTR>(m_folder.utf16()));
    SendDlgItemMessage(IDC_FILE_LIST, LB_RESETCONTENT);
    m_entries.clear();
    QDir dir(m_folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
      QString shown = info.fileName() + QLatin1Char('/');
      int at = static_cast<int>(SendDlgItemMessage(IDC_FILE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.utf16())));
      SendDlgItemMessage(IDC_FILE_LIST, LB_SETITEMDATA, static_cast<WPARAM>(at), 1);
      m_entries.push_back(info.fileName());
    }
    int index = static_cast<int>(SendDlgItemMessage(IDC_FILE_TYPE, CB_GETCURSEL));
    // With no selection or no filters the pattern list is empty, and MatchesAny takes that as all
    // files.
    QStringList patterns = index >= 0 && index < static_cast<int>(m_filters.size()) ? m_filters[static_cast<size_t>(index)].patterns : QStringList();
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
      if (!MatchesAny(info.fileName(), patterns)) continue;
      SendDlgItemMessage(IDC_FILE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info.fileName().utf16()));
      m_entries.push_back(info.fileName());
    }
    return true;
  }

  // The checks the flags ask for; FALSE keeps the dialog open (the user has been told why).
  // The questions and refusals are in the language of the layer's texts.
  bool Check(const QString& path) {
    QFileInfo info(path);
    // The path goes in place of %1 after translation.
    const auto say = [&](const char* context, const char* source) { return FromQt(UiText(context, source).arg(path)); };
    // Either existence flag requires the containing folder to exist. This test comes first, so a
    // missing folder is reported as a missing folder rather than as a missing file.
    if ((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !QFileInfo(info.absolutePath()).isDir()) {
      const CString text = say("QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.");
      ::MessageBoxW(m_hWnd, text.GetString(), Title(), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !info.exists()) {
      const CString text = say("QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.");
      ::MessageBoxW(m_hWnd, text.GetString(), Title(), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    // The overwrite question is asked in a save dialog only, and any answer but Yes keeps the
    // dialog open.
    if (!m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && info.exists()) {
      const CString text = say("QFileDialog", "%1 already exists.\nDo you want to replace it?");
      if (::MessageBoxW(m_hWnd, text.GetString(), Title(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return false;
    }
    if ((m_ofn.Flags & OFN_CREATEPROMPT) && !info.exists()) {
      const CString text = say("qvui", "%1 does not exist.\nDo you want to create it?");
      if (::MessageBoxW(m_hWnd, text.GetString(), Title(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    }
    return true;
  }

  LPCWSTR Title() {
    // The caption is kept in m_title, so the pointer returned stays valid through the message box
    // call.
    GetWindowText(m_title);
    return m_title.GetString();
  }

  // Hands the path to the caller's record; FALSE when the caller's buffer is too small.
  bool Deliver(const QString& path) {
    // The path needs its length plus one for the null. A missing buffer counts as too small.
    if (!m_ofn.lpstrFile || static_cast<DWORD>(path.size()) + 1 > m_ofn.nMaxFile) {
      SetCommonDialogError(FNERR_BUFFERTOOSMALL);
      // When the buffer holds at least two characters, its first WORD receives the size needed in
      // characters, null included: a 40-character path writes 41.
      if (m_ofn.lpstrFile && m_ofn.nMaxFile >= 2) *reinterpret_cast<WORD*>(m_ofn.lpstrFile) = static_cast<WORD>(path.size() + 1);
      return false;
    }
    CopyOut(path, m_ofn.lpstrFile, static_cast<int>(m_ofn.nMaxFile));
    int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    // Offsets count characters. In "/home/u/notes.txt" the last slash is at 7, so nFileOffset is
    // 8, and the dot at 13 gives nFileExtension 14.
    m_ofn.nFileOffset = static_cast<WORD>(slash + 1);
    int dot = static_cast<int>(path.lastIndexOf(QLatin1Char('.')));
    // Only a dot after the last slash counts. Without one, the offset is the path length, which is
    // where the null is: "/a.b/c" gives 6.
    m_ofn.nFileExtension = static_cast<WORD>(dot > slash ? dot + 1 : path.size());
    if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle)
      CopyOut(path.mid(slash + 1), m_ofn.lpstrFileTitle, static_cast<int>(m_ofn.nMaxFileTitle));
    // The type in use when the path is accepted is written back, 1-based.
    m_ofn.nFilterIndex = static_cast<DWORD>(SendDlgItemMessage(IDC_FILE_TYPE, CB_GETCURSEL) + 1);
    return true;
  }

  // The program's panel goes below the dialog's own items; the dialog grows to hold it.
  void MakePanel() {
    const DialogTemplate* t = nullptr;
    if (m_ofn.Flags & OFN_ENABLETEMPLATE) {
      // The template is looked up in the caller's module first, then with a null module.
      t = FindDialogTemplate(m_ofn.hInstance, m_ofn.lpTemplateName);
      if (!t) t = FindDialogTemplate(nullptr, m_ofn.lpTemplateName);
    }
    // With no template, no CFileDialog and no hook there is nothing to host, and the dialog keeps
    // its size.
    if (!t && !m_panel && !(m_ofn.Flags & OFN_ENABLEHOOK)) return;
    if (!t) t = &EmptyPanel();
    CRect client;
    GetClientRect(&client);
    RECT place {0, client.bottom, 0, client.bottom};
    // The panel starts at the bottom of the client area. The template's size is in dialog units,
    // and MapDialogRect turns it into pixels.
    RECT size {0, 0, t->cx, t->cy};
    ::MapDialogRect(m_hWnd, &size);
    place.right = std::max<LONG>(client.right, size.right);
    place.bottom = client.bottom + size.bottom;
    ChildPlacement child {WS_VISIBLE, 0, &place};
    // The hook becomes the panel's dialog procedure only with OFN_ENABLEHOOK set. It receives the
    // record's address as its init parameter.
    auto hook = (m_ofn.Flags & OFN_ENABLEHOOK) ? reinterpret_cast<DLGPROC>(m_ofn.lpfnHook) : nullptr;
    HWND panel = CreateDialogWindow(*t, m_ofn.hInstance, m_hWnd, hook, reinterpret_cast<LPARAM>(&m_ofn), m_panel, &child);
    if (!panel) return;
    CRect window;
    GetWindowRect(&window);
    // The window grows by the panel's height, and by any width beyond the old client width: a
    // 300-pixel client with a 360-pixel panel grows 60 pixels wider.
    SetWindowPos(nullptr, 0, 0, window.Width() + (place.right - client.right), window.Height() + size.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The caller's record: read for settings, and written when a path is accepted or a type is
  // picked.
  OPENFILENAMEW& m_ofn;
  bool m_open {};
  CFileDialog* m_panel {};
  std::vector<Filter> m_filters;
  std::vector<QString> m_entries;  // the list's entries, folders first
  QString m_folder;
  CString m_title;
};

namespace {

// Clears the extended error, loads the dialog template and runs the frame modally. The owner is
// the CFileDialog's parent when there is one, else the record's hwndOwner. Only IDOK counts as
// success.
BOOL RunFileDialog(OPENFILENAMEW& ofn, bool open, CFileDialog* panel, CWnd* parent) {
  SetCommonDialogError(0);
  const DialogTemplate* t = UiTemplate(u"QVUI_IDD_FILEDIALOG");
  if (!t) {
    SetCommonDialogError(CDERR_FINDRESFAILURE);
    return FALSE;
  }
  FileDialogFrame frame(ofn, open, panel);
  frame.InitModalIndirect(t, parent ? parent : CWnd::FromHandle(ofn.hwndOwner));
  return frame.DoModal() == IDOK;
}

}  // namespace

}  // namespace qvui

using namespace qvui;

// A null record gives FALSE without clearing the extended error.
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return ofn && RunFileDialog(*ofn, true, nullptr, nullptr); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return ofn && RunFileDialog(*ofn, false, nullptr, nullptr); }
namespace {
// One error value for the whole process, set by both the file and the print dialogs; each run
// clears it first.
DWORD g_commonDialogError = 0;
}
void qvui::SetCommonDialogError(DWORD error) { g_commonDialogError = error; }
DWORD CommDlgExtendedError() { return g_commonDialogError; }

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : m_bOpenFileDialog(openFileDialog), m_defaultExtension(defaultExtension) {
  m_pParentWnd = parent;
  m_ofn.lStructSize = sizeof m_ofn;
  // OFN_EXPLORER is always added to the caller's flags.
  m_ofn.Flags = flags | OFN_EXPLORER;
  // The record points at the object's own buffers, so the result stays in the object and the
  // getters below read it from there.
  m_ofn.lpstrFile = m_fileName;
  m_ofn.nMaxFile = static_cast<DWORD>(std::size(m_fileName));
  m_ofn.lpstrFileTitle = m_fileTitle;
  m_ofn.nMaxFileTitle = static_cast<DWORD>(std::size(m_fileTitle));
  // lpstrDefExt points at the object's own copy of the extension.
  m_ofn.lpstrDefExt = defaultExtension ? m_defaultExtension.GetString() : nullptr;
  m_ofn.nFilterIndex = 1;
  // An initial name goes into the path buffer, where OnInitDialog reads it. An absolute name also
  // sets the starting folder.
  if (fileName) CopyOut(ToQt(fileName), m_fileName, static_cast<int>(std::size(m_fileName)));
  if (filter) {
    // "A|*.a|B|*.b||" becomes the null-separated list of the record.
    m_filter = filter;
    // The trailing "||" becomes the double null that ends the list.
    m_filter.Replace(u'|', u'\0');
    m_ofn.lpstrFilter = m_filter.GetString();
  }
}

INT_PTR CFileDialog::DoModal() {
  // Any failure, a too-small buffer included, reads as IDCANCEL; CommDlgExtendedError tells them
  // apart.
  return RunFileDialog(m_ofn, m_bOpenFileDialog, this, m_pParentWnd) ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

CString CFileDialog::GetFileName() const {
  QString path = ToQt(m_ofn.lpstrFile);
  // With no slash, lastIndexOf gives -1 and the whole path is returned.
  return FromQt(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

// The text after the last dot of the name, or empty when there is no dot: "a.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const {
  QString name = ToQt(GetFileName());
  int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
  return dot < 0 ? CString() : FromQt(name.mid(dot + 1));
}

// The name without its last extension: "a.tar.gz" gives "a.tar".
CString CFileDialog::GetFileTitle() const {
  QString name = ToQt(GetFileName());
  int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
  return FromQt(dot < 0 ? name : name.left(dot));
}

CString CFileDialog::GetFolderPath() const {
  QString path = ToQt(m_ofn.lpstrFile);
  // The text before the last slash. A file at the root, or a path without a slash, gives an empty
  // string: "/notes.txt" gives "".
  return FromQt(path.left(std::max(0, static_cast<int>(path.lastIndexOf(QLatin1Char('/'))))));
}

void CFileDialog::SetControlText(int id, LPCWSTR text) {
  // The panel is a child of the frame, so the frame's items are reached through the parent.
  if (CWnd* frame = GetParent()) frame->SetDlgItemText(id, text);
}

// Does nothing when there is no parent or no item with that ID.
void CFileDialog::HideControl(int id) {
  if (CWnd* frame = GetParent())
    if (CWnd* item = frame->GetDlgItem(id)) item->ShowWindow(SW_HIDE);
}
