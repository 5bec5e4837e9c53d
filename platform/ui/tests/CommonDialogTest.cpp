// The file dialog with a program's panel, and the folder browser with its callback.

#include "platform/ui/afx/CFileDialog.h"
#include "platform/ui/comctl/commctrl.h"
#include "platform/ui/internal/PrinterList.h"
#include "platform/ui/shell/printdlg.h"
#include "platform/ui/shell/shlobj.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/uilanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Creates an empty file at the path. The ASSERT only ends this helper, not the calling test, so
// SetUp goes on even if one file could not be made.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Reads the file list of the dialog's frame in its shown order: LB_GETCOUNT gives the count, then
// LB_GETTEXT copies each entry into a zeroed buffer.
std::vector<CString> ListEntries(HWND frame) {
  std::vector<CString> out;
  HWND list = ::GetDlgItem(frame, IDC_FILE_LIST);
  int n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR text[MAX_PATH] {};
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

// Answers message boxes from a list of answers, counting them.
struct Answers {
  // Installs a handler that hands out the answers in order, then IDOK once the list runs out.
  // s_asked counts every box, including those past the list. The lambda captures nothing, so it
  // can reach only static members; two Answers alive at once would share one list. The destructor
  // restores the handler that was there before.
  explicit Answers(std::vector<int> list) {
    s_list = std::move(list);
    s_asked = 0;
    before = SetMessageBoxHandler([](HWND, LPCWSTR, LPCWSTR, UINT) {
      // With {IDNO, IDYES}, the first box gets IDNO, the second IDYES and any third IDOK.
      int answer = s_asked < static_cast<int>(s_list.size()) ? s_list[static_cast<size_t>(s_asked)] : IDOK;
      ++s_asked;
      return answer;
    });
  }
  ~Answers() { SetMessageBoxHandler(before); }
  static inline std::vector<int> s_list;
  static inline int s_asked = 0;
  MessageBoxHandler before;
};


// Each test gets a fresh temporary folder with old.pdf, notes.txt and sub/inner.pdf. folder keeps
// its path as UTF-16 for the whole test, so dialogs can point lpstrInitialDir at it.
class Files : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Touch(dir.filePath(QStringLiteral("old.pdf")));
    Touch(dir.filePath(QStringLiteral("notes.txt")));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    Touch(dir.filePath(QStringLiteral("sub/inner.pdf")));
    folder = dir.path().toStdU16String();
  }
  // cleanPath lets paths from the dialogs compare equal regardless of doubled separators or dot
  // segments.
  QString Path(const char* name) const { return QDir::cleanPath(dir.filePath(QString::fromUtf8(name))); }
  QTemporaryDir dir;
  std::u16string folder;
};

TEST_F(Files, ASaveDialogListsByFilterAddsTheExtensionAndAsksBeforeReplacing) {
  // Both boxes here are replace questions: the first is answered No, the second Yes.
  Answers answers({IDNO, IDYES});
  CFileDialog dialog(FALSE, u".pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"PDF File (*.pdf)|*.pdf|All files (*.*)|*.*||");
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  bool stayed = false;
  std::vector<CString> pdfOnly, all;
  INT_PTR result = RunModal(dialog, [&](CDialog& panel) {
    // The dialog's own controls sit on the panel's parent, the frame, so they are looked up there.
    HWND frame = ::GetParent(panel.GetSafeHwnd());
    pdfOnly = ListEntries(frame);
    ::SendDlgItemMessageW(frame, IDC_FILE_TYPE, CB_SETCURSEL, 1, 0);
    ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE), 0);
    // CB_SETCURSEL itself notifies no one, so the frame only refilters because CBN_SELCHANGE is
    // sent by hand. With the second filter, notes.txt joins the list.
    all = ListEntries(frame);
    ::SendDlgItemMessageW(frame, IDC_FILE_TYPE, CB_SETCURSEL, 0, 0);
    ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE), 0);
    ::SetDlgItemTextW(frame, IDC_FILE_NAME, u"old");
    ::SetFocus(::GetDlgItem(frame, IDC_FILE_NAME));
    // "old" gets the default extension and names the existing old.pdf, so OFN_OVERWRITEPROMPT
    // asks. The first answer, No, keeps the frame shown.
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    stayed = ::IsWindowVisible(frame);
    // The same Return asks again; the answer Yes closes the dialog with IDOK.
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  });
  EXPECT_EQ(pdfOnly, (std::vector<CString> {u"sub/", u"old.pdf"})) << "folders first, files by the filter";
  EXPECT_EQ(all, (std::vector<CString> {u"sub/", u"notes.txt", u"old.pdf"}));
  EXPECT_TRUE(stayed) << "No to the replace question keeps the dialog";
  EXPECT_EQ(Answers::s_asked, 2);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(QString::fromStdU16String(dialog.GetPathName().Str()), Path("old.pdf"));
  EXPECT_EQ(dialog.GetFileTitle(), CString(u"old"));
  EXPECT_EQ(dialog.GetFileExt(), CString(u"pdf"));
  // nFilterIndex counts from 1: combo index 0, chosen last, reads back as 1.
  EXPECT_EQ(dialog.m_ofn.nFilterIndex, 1u);
}

TEST_F(Files, AnOpenDialogEntersFoldersAndWantsAFileThatExists) {
  // An empty list means every box is answered IDOK.
  Answers answers({});
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, u"PDF File (*.pdf)|*.pdf||");
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  INT_PTR result = RunModal(dialog, [&](CDialog& panel) {
    HWND frame = ::GetParent(panel.GetSafeHwnd());
    ::SetFocus(::GetDlgItem(frame, IDC_FILE_NAME));
    ::SetDlgItemTextW(frame, IDC_FILE_NAME, u"missing.pdf");
    // missing.pdf does not exist, so OFN_FILEMUSTEXIST shows one box and the dialog stays.
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Answers::s_asked, 1) << "the user is told the file is not there";
    ::SetDlgItemTextW(frame, IDC_FILE_NAME, u"sub");
    // A typed folder name followed by Return enters that folder instead of closing the dialog.
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(ListEntries(frame), (std::vector<CString> {u"inner.pdf"})) << "a folder's name opens it";
    ::SendDlgItemMessageW(frame, IDC_FILE_LIST, LB_SETCURSEL, 0, 0);
    ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, LBN_DBLCLK), 0);
  });
  // The double-click notification on the selected entry, sent by hand, accepts inner.pdf inside
  // sub.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(QString::fromStdU16String(dialog.GetPathName().Str()), Path("sub/inner.pdf"));
}

// A derived dialog with a panel, as the program's export and PDF dialogs are made.
class PanelDialog : public CFileDialog {
public:
  // OFN_ENABLETEMPLATE with lpTemplateName adds the panel from the named template. The default
  // extension is given here without a dot.
  PanelDialog() : CFileDialog(FALSE, u"csv", nullptr, OFN_HIDEREADONLY, u"CSV file (*.csv)|*.csv||") {
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.lpTemplateName = u"IDD_TEST_FILEPANEL";
  }
  // The base runs first, and only then is the frame asked for the type label and combo. Control
  // 1001 of the panel starts checked, so the later uncheck is a real change.
  BOOL OnInitDialog() override {
    CFileDialog::OnInitDialog();
    CWnd* frame = GetParent();
    typeLabelFound = frame && frame->GetDlgItem(IDC_FILE_TYPE_LABEL) && frame->GetDlgItem(IDC_FILE_TYPE);
    CheckDlgButton(1001, BST_CHECKED);
    return TRUE;
  }
  // Called each time a name is offered. A non-zero return refuses the name: with checks 1 it
  // returns TRUE and refuses, with checks 2 it returns FALSE and accepts. Each call records the
  // state of control 1001 at that moment.
  BOOL OnFileNameOK() override {
    ++checks;
    headings = IsDlgButtonChecked(1001);
    return checks == 1;  // the first name is refused
  }
  bool typeLabelFound = false;
  int checks = 0;
  UINT headings = 0;
};

TEST_F(Files, APanelSitsBelowTheDialogsItemsAndChecksTheName) {
  PanelDialog dialog;
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  CRect panelRect, typeRect;
  INT_PTR result = RunModal(dialog, [&](CDialog& panel) {
    HWND frame = ::GetParent(panel.GetSafeHwnd());
    // Both rectangles are in screen coordinates, so the panel and a frame item can be compared
    // directly.
    panel.GetWindowRect(&panelRect);
    ::GetWindowRect(::GetDlgItem(frame, IDC_FILE_TYPE), &typeRect);
    ::SetFocus(::GetDlgItem(frame, IDC_FILE_NAME));
    ::SetDlgItemTextW(frame, IDC_FILE_NAME, u"export");
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(::IsWindowVisible(frame)) << "the panel refused the first name";
    // Unchecking between the two tries shows that OnFileNameOK reads the current state, not the
    // state from OnInitDialog.
    panel.CheckDlgButton(1001, BST_UNCHECKED);
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  });
  EXPECT_TRUE(dialog.typeLabelFound);
  EXPECT_GE(panelRect.top, typeRect.bottom);
  EXPECT_EQ(result, IDOK);
  // One refused try plus one accepted try make two checks.
  EXPECT_EQ(dialog.checks, 2);
  EXPECT_EQ(dialog.headings, static_cast<UINT>(BST_UNCHECKED));
  // "export" gets the default extension, giving export.csv.
  EXPECT_EQ(QString::fromStdU16String(dialog.GetPathName().Str()), Path("export.csv"));
}

TEST_F(Files, ACallersBufferTooSmallFailsWithItsError) {
  // nMaxFile is 8 characters. The folder plus a 20-character name cannot fit, so the call fails
  // with FNERR_BUFFERTOOSMALL instead of truncating.
  WCHAR small[8] {};
  OPENFILENAMEW ofn {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = small;
  ofn.nMaxFile = 8;
  ofn.lpstrInitialDir = folder.c_str();
  // The zero-delay timer fires from inside the dialog's modal loop, which is why the shown dialog
  // can be found there.
  QTimer::singleShot(0, [] {
    HWND frame = ShownDialog();
    ASSERT_NE(frame, nullptr);
    ::SetDlgItemTextW(frame, IDC_FILE_NAME, u"a-long-file-name.txt");
    ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

// The folder browser, steered from its callback as the program's pickers do.
struct Browse {
  // The guard fails the test and ends the browser after 5000 ms. It runs from construction on, so
  // each Browse must be made before the browser opens.
  Browse() {
    // A browser still open when the time is up is cancelled, so a failing test does not hang.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "the browser was still open when the time was up";
      ::EndDialog(ShownDialog(), IDCANCEL);
    });
    guard.start(5000);
  }
  QTimer guard;
  // Run once the browser has started; it steers the dialog from inside its loop.
  std::function<void(HWND)> onInit;
  // Every BFFM_SELCHANGED whose item list maps to a file system path, in order.
  std::vector<QString> selections;
  // Returned for BFFM_VALIDATEFAILEDW: zero lets the browser close, non-zero keeps it open.
  int validateAnswer = 0;
  int validations = 0;
};

// data is the lpData of BROWSEINFOW, here the Browse. onInit is deferred through a zero-delay
// timer so it runs after the initialisation message has returned. Every message not handled here
// gets 0.
int BrowseCallback(HWND dialog, UINT message, LPARAM param, LPARAM data) {
  auto* b = reinterpret_cast<Browse*>(data);
  if (message == BFFM_INITIALIZED && b->onInit) QTimer::singleShot(0, [b, dialog] { b->onInit(dialog); });
  if (message == BFFM_SELCHANGED) {
    WCHAR path[MAX_PATH];
    // Selections without a file system path are skipped, not recorded as empty.
    if (SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(param), path)) b->selections.push_back(QString::fromUtf16(path));
  }
  if (message == BFFM_VALIDATEFAILEDW) {
    ++b->validations;
    return b->validateAnswer;
  }
  return 0;
}

TEST_F(Files, TheFolderBrowserSelectsWhatItsCallbackAsksAndAnswersTheChoice) {
  std::u16string start = Path("sub").toStdU16String();
  Browse b;
  // TRUE in wParam makes lParam a path string rather than an item list. The OK click comes last,
  // after the selection and status text are set.
  b.onInit = [&start](HWND dialog) {
    ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start.c_str()));
    ::SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(u"Pick one"));
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  // root limits the browser to the test folder. It is freed with ILFree, while the chosen list is
  // freed with CoTaskMemFree.
  LPITEMIDLIST root = ILCreateFromPathW(folder.c_str());
  WCHAR name[MAX_PATH] {};
  BROWSEINFOW info {nullptr, root, name, u"Choose a folder", BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, &BrowseCallback,
                    reinterpret_cast<LPARAM>(&b), 0};
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  ASSERT_NE(chosen, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
  EXPECT_EQ(QString::fromUtf16(path), Path("sub"));
  // pszDisplayName receives only the chosen folder's display name, not its path.
  EXPECT_EQ(std::u16string(name), u"sub");
  ASSERT_FALSE(b.selections.empty());
  EXPECT_EQ(b.selections.back(), Path("sub")) << "the callback hears of the selection";
  CoTaskMemFree(chosen);
  ILFree(root);
}

TEST_F(Files, ATypedFolderThatIsMissingGoesToTheCallback) {
  Browse b;
  // A non-zero answer keeps the browser open after a typed name fails.
  b.validateAnswer = 1;
  b.onInit = [&b](HWND dialog) {
    ::SetDlgItemTextW(dialog, IDC_BROWSE_EDIT, u"no-such-folder");
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // These checks run inside the browser's loop, right after the failed OK.
    EXPECT_TRUE(::IsWindowVisible(dialog)) << "a non-zero answer keeps the browser";
    EXPECT_EQ(b.validations, 1);
    ::SetDlgItemTextW(dialog, IDC_BROWSE_EDIT, u"sub");
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  LPITEMIDLIST root = ILCreateFromPathW(folder.c_str());
  BROWSEINFOW info {nullptr, root, nullptr, u"Choose", BIF_EDITBOX, &BrowseCallback, reinterpret_cast<LPARAM>(&b), 0};
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  ASSERT_NE(chosen, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
  // "sub" is resolved against the selected folder, the root here, giving the test folder's sub.
  EXPECT_EQ(QString::fromUtf16(path), Path("sub")) << "a typed name is taken below the selected folder";
  CoTaskMemFree(chosen);
  ILFree(root);
}

TEST(Shell, ItemListsArePathsAndTheUsersFoldersAreKnown) {
  // A relative path yields no item list.
  EXPECT_EQ(ILCreateFromPathW(u"relative/path"), nullptr);
  LPITEMIDLIST list = nullptr;
  // CSIDL_DRIVES maps to the file system root "/".
  ASSERT_EQ(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &list), S_OK);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), u"/");
  LPMALLOC allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  // A list from SHGetFolderLocation is freed through the shell allocator, which is then released.
  allocator->Free(list);
  allocator->Release();
  // One slash plus MAX_PATH letters is longer than the MAX_PATH buffer, so the conversion must
  // fail.
  std::u16string longPath = u"/" + std::u16string(MAX_PATH, u'a');
  list = ILCreateFromPathW(longPath.c_str());
  EXPECT_FALSE(SHGetPathFromIDListW(list, path)) << "a path longer than the buffer fails";
  ILFree(list);
}

TEST_F(Files, TheBrowsersTreeAndEditGoByTheClassNamesItsCallbacksLookFor) {
  Browse b;
  std::vector<std::u16string> classes;
  int treeItems = -1;
  // Collects the class name of every child, reads the tree's item count, then cancels.
  // SHBrowseForFolderW therefore returns null.
  b.onInit = [&](HWND dialog) {
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM found) {
          WCHAR name[64] {};
          ::GetClassNameW(child, name, 64);
          reinterpret_cast<std::vector<std::u16string>*>(found)->push_back(name);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&classes));
    treeItems = static_cast<int>(::SendDlgItemMessageW(dialog, IDC_BROWSE_TREE, TVM_GETCOUNT, 0, 0));
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  };
  LPITEMIDLIST root = ILCreateFromPathW(folder.c_str());
  BROWSEINFOW info {nullptr, root, nullptr, u"Choose", BIF_EDITBOX | BIF_NEWDIALOGSTYLE, &BrowseCallback,
                    reinterpret_cast<LPARAM>(&b), 0};
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr) << "cancelled";
  ILFree(root);
  // A name counts only if exactly one child has it, so the tree and the edit are each unique.
  auto has = [&classes](const std::u16string& name) { return std::count(classes.begin(), classes.end(), name) == 1; };
  EXPECT_TRUE(has(WC_BROWSEFOLDERTREEW));
  EXPECT_TRUE(has(u"Edit"));
  EXPECT_GT(treeItems, 0) << "the tree by that name is the folder tree";
}

// Records what ShellExecuteW would have the desktop open.
std::vector<QString> g_opened;
// Stands in as the document opener: records the URL and returns TRUE, so ShellExecuteW treats the
// document as taken.
BOOL RecordOpen(LPCWSTR url) {
  g_opened.push_back(QString::fromUtf16(url));
  return TRUE;
}

// Report.PDF differs from report.pdf only in case, so the lookup can be shown to ignore case.
TEST_F(Files, ShellExecuteOpensDocumentsFoundIgnoringCaseAndAddresses) {
  Touch(Path("Report.PDF"));
  DocumentOpener before = SetDocumentOpener(&RecordOpen);
  struct Case {
    const char16_t* verb;
    std::u16string file;
    const char16_t* directory;
    std::uintptr_t answer;
    QString opened;
  };
  // Where a document is handed on, the answer is 33 and the opener gets a file URL or the address
  // unchanged. A null verb with a directory acts like open on the relative file, and backslashes
  // are read as separators. A missing file or an empty name gives SE_ERR_FNF, and print gives
  // SE_ERR_NOASSOC; none of these reaches the opener.
  const Case cases[] = {
      {u"open", folder + u"/old.pdf", nullptr, 33, QUrl::fromLocalFile(Path("old.pdf")).toString()},
      {nullptr, u"sub/inner.pdf", folder.c_str(), 33, QUrl::fromLocalFile(Path("sub/inner.pdf")).toString()},
      {u"open", folder + u"/report.pdf", nullptr, 33, QUrl::fromLocalFile(Path("Report.PDF")).toString()},
      {u"open", folder + u"\\sub\\inner.pdf", nullptr, 33, QUrl::fromLocalFile(Path("sub/inner.pdf")).toString()},
      {u"open", u"https://example.org/help", nullptr, 33, QStringLiteral("https://example.org/help")},
      {u"open", folder + u"/missing.pdf", nullptr, SE_ERR_FNF, QString()},
      {u"print", folder + u"/old.pdf", nullptr, SE_ERR_NOASSOC, QString()},
      {u"open", u"", nullptr, SE_ERR_FNF, QString()},
  };
  for (const Case& c : cases) {
    // Cleared before each case so each case checks only its own call.
    g_opened.clear();
    HINSTANCE answer = ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr, c.directory, SW_SHOWMAXIMIZED);
    QString what = QString::fromStdU16String(c.file);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(answer), c.answer) << what.toStdString();
    EXPECT_EQ(g_opened, c.opened.isEmpty() ? std::vector<QString>() : std::vector<QString> {c.opened}) << what.toStdString();
  }
  // An opener that returns FALSE makes an existing document end in SE_ERR_NOASSOC.
  SetDocumentOpener([](LPCWSTR) { return FALSE; });
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ShellExecuteW(nullptr, u"open", (folder + u"/old.pdf").c_str(), nullptr, nullptr, 1)),
            static_cast<std::uintptr_t>(SE_ERR_NOASSOC))
      << "nothing takes the document";
  // Restores the previous opener so later tests are unaffected.
  SetDocumentOpener(before);
}

}  // namespace

namespace {

// The texts a message box and a save dialog show, as the user reads them.
struct LayerTexts {
  // The Yes, No and Cancel button texts, in that order, for those buttons that exist.
  std::vector<QString> boxButtons;
  std::vector<CString> dialog;  // caption, "look in", name and type labels, OK, Cancel
  std::vector<CString> print;   // the print dialog's caption and labels, in the template's order
};

// The caption and the labels of the print dialog: its items less the fields and the printer's place.
std::vector<CString> PrintDialogTexts() {
  std::vector<CString> texts;
  qvui::SetPrinterList(std::vector<qvui::PrinterEntry> {{QStringLiteral("Office"), QStringLiteral("Laser 5"),
                                                         QStringLiteral("Room 2"), QString(), true}});
  // The timer fires inside DoModal, so texts is filled before the function returns. It reads the
  // caption, then each child in window order, skipping the listed ids, and cancels.
  QTimer::singleShot(0, [&texts] {
    HWND d = ShownDialog();
    ASSERT_NE(d, nullptr);
    WCHAR text[64] {};
    ::GetWindowTextW(d, text, 64);
    texts.emplace_back(text);
    for (HWND item = ::GetWindow(d, GW_CHILD); item; item = ::GetWindow(item, GW_HWNDNEXT)) {
      const int id = ::GetDlgCtrlID(item);
      // These ids are skipped, as the function's comment describes, so only labels remain.
      if (id == 1093 || id == 1139 || (id >= 1152 && id <= 1154)) continue;
      ::GetWindowTextW(item, text, 64);
      texts.emplace_back(text);
    }
    ::SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
  });
  CPrintDialog dialog(FALSE);
  dialog.DoModal();
  qvui::SetPrinterList(std::nullopt);
  return texts;
}

// The letters marked with "&" that occur more than once among the texts.
std::vector<QChar> MarkedTwice(const std::vector<CString>& texts) {
  std::vector<QChar> marks, twice;
  for (const CString& text : texts) {
    const QString t = QString::fromUtf16(text.GetString(), text.GetLength());
    // Only the first "&" of a text counts, and a trailing "&" is ignored.
    if (const qsizetype at = t.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < t.size()) {
      // Marks are compared in lower case: "&All" and "&alles" both mark 'a'. A letter marked three
      // times appears twice in the result.
      const QChar mark = t[at + 1].toLower();
      if (std::find(marks.begin(), marks.end(), mark) != marks.end()) twice.push_back(mark);
      marks.push_back(mark);
    }
  }
  return twice;
}

LayerTexts ShownTexts(const std::u16string& folder) {
  LayerTexts shown;
  // The timer is set before the blocking MessageBoxW and fires from its loop once the box is the
  // active modal widget. Cancel closes the box.
  QTimer::singleShot(30, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (QAbstractButton* button = box->button(b)) shown.boxButtons.push_back(button->text());
    box->button(QMessageBox::Cancel)->click();
  });
  ::MessageBoxW(nullptr, u"Replace?", u"Question", MB_YESNOCANCEL | MB_ICONQUESTION);
  // The save dialog is read right after the box, under the same language.
  CFileDialog dialog(FALSE, u".pdf", nullptr, OFN_HIDEREADONLY, u"PDF File (*.pdf)|*.pdf||");
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  RunModal(dialog, [&shown](CDialog& panel) {
    HWND frame = ::GetParent(panel.GetSafeHwnd());
    CString caption;
    CWnd::FromHandle(frame)->GetWindowText(caption);
    shown.dialog.push_back(caption);
    // Reads the "look in", name and type labels, then OK and Cancel, matching the order of
    // LayerTexts::dialog after the caption.
    for (int id : {IDC_FILE_LOOKIN_LABEL, IDC_FILE_NAME_LABEL, IDC_FILE_TYPE_LABEL, IDOK, IDCANCEL}) {
      WCHAR text[64] {};
      ::GetDlgItemTextW(frame, id, text, 64);
      shown.dialog.emplace_back(text);
    }
    ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  shown.print = PrintDialogTexts();
  return shown;
}

}  // namespace

// The cases run in order, and each starts from the language the one before left. "back to English"
// shows that switching away from German works.
TEST_F(Files, TheBoxesAndTheFileDialogSpeakTheLanguageChosen) {
  QTemporaryDir empty;
  const std::vector<QString> englishButtons {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")};
  const std::vector<CString> englishDialog {u"Save As", u"Look &in:", u"File &name:", u"Files of &type:", u"&Save", u"Cancel"};
  const std::vector<CString> englishPrint {u"Print",  u"Printer", u"&Name:", u"&Properties...", u"Where:", u"Print range",
                                          u"&All",   u"Pa&ges",  u"&Selection", u"&from:", u"&to:", u"Copies",
                                          u"Number of &copies:", u"C&ollate", u"OK", u"Cancel"};
  const struct {
    const char* what;
    LPCWSTR language;
    const char* translations;  // null: the toolkit's own folder
    BOOL found;
    std::vector<QString> boxButtons;
    std::vector<CString> dialog;
    std::vector<CString> print;
  } cases[] = {
      {"German", u"de-de", nullptr, TRUE, {QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")},
       {u"Speichern unter", u"Suchen in:", u"Datei&name:", u"Dateien des Typs:", u"S&peichern", u"Abbrechen"},
       {u"Drucken", u"Drucker", u"&Name:", u"E&igenschaften...", u"Standort:", u"Druckbereich", u"&Alles", u"Sei&ten",
        u"Aus&wahl", u"&von:", u"&bis:", u"Exemplare", u"Anzahl &Exemplare:", u"&Sortieren", u"OK", u"Abbrechen"}},
      {"back to English", u"en-us", nullptr, TRUE, englishButtons, englishDialog, englishPrint},
      {"German without its translations", u"de-de", "empty", FALSE, englishButtons, englishDialog, englishPrint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // For the last case, QV_QT_TRANSLATIONS names an empty folder, so German finds no
    // translations. SetUiLanguage then returns FALSE and the English texts stay.
    const QByteArray folderOfTranslations = c.translations ? QFile::encodeName(empty.path()) : QByteArray();
    if (c.translations) qputenv("QV_QT_TRANSLATIONS", folderOfTranslations);
    EXPECT_EQ(SetUiLanguage(c.language), c.found);
    // The variable is unset right after SetUiLanguage, so only that call sees it.
    qunsetenv("QV_QT_TRANSLATIONS");
    const LayerTexts shown = ShownTexts(folder);
    EXPECT_EQ(shown.boxButtons, c.boxButtons);
    EXPECT_EQ(shown.dialog, c.dialog);
    EXPECT_EQ(shown.print, c.print);
    // Each print label must mark a letter of its own, compared in lower case.
    EXPECT_TRUE(MarkedTwice(shown.print).empty()) << "each label of the print dialog has a letter of its own";
  }
  // English is set back so later tests see English texts.
  SetUiLanguage(u"en-us");
}
