// The save dialog of "Save as PDF": the range panel's states, the checks of a typed range, and the
// name the file gets.

#include "foundation/language/CQVRCM.h"
#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "viewer/model/tests/BatchFixture.h"
#include "viewer/output/CSaveAsPDFDlg.h"
#include "viewer/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Dlg = CSaveAsPDFDlg;

class SaveAsPDFDialog : public ::testing::Test {
protected:
  void SetUp() override {
    UseViewerTexts();
    m_initialDir = m_folder.Wide();
  }

  // Runs the dialog with the options; `script` gets the panel and the file dialog's window.
  INT_PTR Run(Dlg& dialog, const std::function<void(CDialog&, HWND)>& script) {
    // Set before RunModal, since the dialog reads the initial folder when it opens; m_initialDir
    // outlives it as a member.
    dialog.m_ofn.lpstrInitialDir = m_initialDir.GetString();
    return RunModal(dialog, [&](CDialog& panel) { script(panel, ::GetParent(panel.GetSafeHwnd())); });
  }

  // Types the name into the name field and presses Enter there, as a user would end the dialog.
  static void Enter(HWND frame, LPCWSTR name) {
    ::SetDlgItemTextW(frame, IDC_FILE_NAME, name);
    ::SetFocus(::GetDlgItem(frame, IDC_FILE_NAME));
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  }

  // Only the range fields are set; the rest keep SaveAsPDFOption's defaults.
  static SaveAsPDFOption Options(int range, int from = -1, int to = -1) {
    SaveAsPDFOption options;
    options.nSaveRange = range;
    options.nImageFrom = from;
    options.nImageTo = to;
    return options;
  }

  // The range edits are judged by their read-only style, not by whether they are enabled.
  static bool ReadOnly(CDialog& panel, int id) { return (panel.GetDlgItem(id)->GetStyle() & ES_READONLY) != 0; }

  TempFolder m_folder;
  CString m_initialDir;
};

// Allocated with new so that each case owns a fresh dialog through a unique_ptr; the overwrite
// flag makes it ask before an existing file is replaced.
Dlg* NewDialog() { return new Dlg(FALSE, u".pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT); }

}  // namespace

TEST_F(SaveAsPDFDialog, ARangeTypedWrongKeepsTheDialogOpenWithItsMessage) {
  // With no SetMaxImage call, the cases take 1000 as the highest image: 1000 passes, while 1001
  // and an eleven-digit number fail with the same message.
  const struct {
    const char* what;
    LPCWSTR from;
    LPCWSTR to;
    const char16_t* message;  // null: accepted
  } cases[] = {
      {"from 0", u"0", u"2", u"The first image of the range must be 1 or more."},
      {"no from", u"", u"2", u"The first image of the range must be 1 or more."},
      {"to before from", u"3", u"2", u"The last image of the range comes before the first."},
      {"to beyond the highest image", u"1", u"1001", u"The last image of the range lies beyond the document's images."},
      {"a number too large for any image", u"1", u"99999999999", u"The last image of the range lies beyond the document's images."},
      {"the highest image", u"2", u"1000", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRecorder boxes;
    std::unique_ptr<Dlg> dialog(NewDialog());
    // From-to is chosen so the edits take the typed bounds and are checked at OK.
    dialog->SetOptions(Options(Dlg::kFromTo));
    bool stayed = false;
    HWND focus = nullptr, expectedFocus = nullptr;
    const INT_PTR result = Run(*dialog, [&](CDialog& panel, HWND frame) {
      panel.SetDlgItemText(Dlg::IDC_FROM, c.from);
      panel.SetDlgItemText(Dlg::IDC_TO, c.to);
      // A wrong range must keep the frame shown; checking visibility right after Enter tells
      // whether it stayed.
      Enter(frame, u"range");
      stayed = ::IsWindowVisible(frame);
      focus = ::GetFocus();
      // A missing or zero first bound puts the focus on the first edit; every other error puts it
      // on the last one.
      expectedFocus = panel.GetDlgItem(CString(c.from) == u"0" || CString(c.from).IsEmpty() ? Dlg::IDC_FROM : Dlg::IDC_TO)->GetSafeHwnd();
      // A dialog that is still open is cancelled, so RunModal returns and the next case can start.
      if (stayed) ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // The one accepted case: OK, no box, and the options carry the range as typed.
    if (!c.message) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(boxes.asked.empty());
      SaveAsPDFOption options;
      dialog->GetOptions(options);
      EXPECT_EQ(options.nSaveRange, Dlg::kFromTo);
      EXPECT_EQ(options.nImageFrom, 2);
      EXPECT_EQ(options.nImageTo, 1000);
      continue;
    }
    EXPECT_TRUE(stayed);
    // Exactly one box for each wrong range.
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, CString(c.message));
    EXPECT_EQ(focus, expectedFocus) << "the focus is on the edit to correct";
  }
}

TEST_F(SaveAsPDFDialog, TheFileIsTheNameWithoutItsExtensionAsPDF) {
  WriteBytes(m_folder.Path() / "scan.pdf", "earlier");
  // Enter once: the name "scan.txt" makes scan.pdf, which is there: No keeps the dialog. Enter
  // again: Yes.
  BoxRecorder boxes({IDNO, IDYES});
  std::unique_ptr<Dlg> dialog(NewDialog());
  dialog->SetOptions(Options(Dlg::kCurrentScreen));
  const INT_PTR result = Run(*dialog, [&](CDialog&, HWND frame) {
    Enter(frame, u"scan.txt");
    EXPECT_TRUE(::IsWindowVisible(frame));
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  });
  ASSERT_EQ(result, IDOK);
  ASSERT_EQ(boxes.asked.size(), 2u);
  // The question names the final scan.pdf, not the typed scan.txt.
  EXPECT_NE(boxes.asked[0].text.Find(m_folder.Wide("scan.pdf")), -1) << boxes.asked[0].text.ToUtf8();
  SaveAsPDFOption options;
  dialog->GetOptions(options);
  EXPECT_EQ(options.strPath, m_folder.Wide("scan.pdf"));
  EXPECT_EQ(options.nSaveRange, Dlg::kCurrentScreen);
  // The current-screen choice gives 0 for both bounds, not the -1 passed in.
  EXPECT_EQ(options.nImageFrom, 0);
  EXPECT_EQ(options.nImageTo, 0);
}

TEST_F(SaveAsPDFDialog, TheRadioButtonsSetThePanelsStateAndALockedRangeIsAllImages) {
  BoxRecorder boxes;
  std::unique_ptr<Dlg> dialog(NewDialog());
  // All images, with a saved range of 2 to 5: the edits start read-only but keep the saved numbers
  // for when the range button is picked.
  dialog->SetOptions(Options(Dlg::kAllImages, 2, 5));
  CString title, fromText;
  bool readOnlyAtStart = false, editableForRange = false, readOnlyAgain = false;
  Run(*dialog, [&](CDialog& panel, HWND frame) {
    CWnd::FromHandle(frame)->GetWindowText(title);
    readOnlyAtStart = ReadOnly(panel, Dlg::IDC_FROM) && ReadOnly(panel, Dlg::IDC_TO);
    // Picking the range button makes both edits editable and shows the saved first bound.
    ClickControl(panel.GetDlgItem(Dlg::IDC_IMAGES)->GetSafeHwnd());
    editableForRange = !ReadOnly(panel, Dlg::IDC_FROM) && !ReadOnly(panel, Dlg::IDC_TO);
    panel.GetDlgItemText(Dlg::IDC_FROM, fromText);
    // The current-screen button makes the edits read-only again.
    ClickControl(panel.GetDlgItem(Dlg::IDC_CURRENT)->GetSafeHwnd());
    readOnlyAgain = ReadOnly(panel, Dlg::IDC_FROM);
    ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(title, CString(u"Save as PDF"));
  EXPECT_TRUE(readOnlyAtStart);
  EXPECT_TRUE(editableForRange);
  EXPECT_EQ(fromText, CString(u"2")) << "the saved range shows";
  EXPECT_TRUE(readOnlyAgain);

  std::unique_ptr<Dlg> locked(NewDialog());
  locked->SetOptions(Options(Dlg::kFromTo, 2, 3));
  // Locked while a from-to range is saved: the whole panel is disabled and forced to all images,
  // whatever the options said.
  locked->SetRangeLocked(1);
  bool anyEnabled = true;
  UINT allChecked = 0;
  ASSERT_EQ(Run(*locked, [&](CDialog& panel, HWND frame) {
              anyEnabled = false;
              // Every id from IDC_SAVERANGE through IDC_TOSTATIC is taken as a panel control, and
              // each must be disabled.
              for (int id = Dlg::IDC_SAVERANGE; id <= Dlg::IDC_TOSTATIC; ++id) anyEnabled = anyEnabled || panel.GetDlgItem(id)->IsWindowEnabled();
              allChecked = panel.IsDlgButtonChecked(Dlg::IDC_ALLIMAGES);
              Enter(frame, u"locked");
            }),
            IDOK);
  EXPECT_FALSE(anyEnabled) << "the search results' PDF dialog shows the panel disabled";
  EXPECT_EQ(allChecked, static_cast<UINT>(BST_CHECKED));
  SaveAsPDFOption options;
  locked->GetOptions(options);
  EXPECT_EQ(options.nSaveRange, Dlg::kAllImages);
  // The typed "locked" gets the .pdf extension from the dialog.
  EXPECT_EQ(options.strPath, m_folder.Wide("locked.pdf"));
}

TEST_F(SaveAsPDFDialog, TheTitleAndTheFileTypeSpeakTheProgramsLanguage) {
  const struct {
    LPCWSTR language;
    CString title, fileType;
  } cases[] = {
      {u"de-de", u"Als PDF speichern", u"PDF-Datei (*.pdf)"},
      {u"en-us", u"Save as PDF", u"PDF File (*.pdf)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.language).ToUtf8());
    // Set before the dialog is made, so its title and type come in that language.
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(c.language, nullptr, FALSE));
    std::unique_ptr<Dlg> dialog(NewDialog());
    CString title;
    std::vector<CString> types;
    Run(*dialog, [&](CDialog&, HWND frame) {
      CWnd::FromHandle(frame)->GetWindowText(title);
      types = ListedFileTypes(frame);
      ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(title, c.title);
    // The PDF dialog lists exactly one type.
    EXPECT_EQ(types, std::vector<CString> {c.fileType});
  }
}

// No check of behaviour: the dialog with a range of 2 to 5 is saved as a screenshot for people to
// look at, then cancelled.
TEST(OutputDialogsOnX11, SaveAsPDFAndExport) {
  UseViewerTexts();
  BoxRecorder boxes;
  std::unique_ptr<Dlg> dialog(NewDialog());
  SaveAsPDFOption options;
  options.nSaveRange = Dlg::kFromTo;
  options.nImageFrom = 2;
  options.nImageTo = 5;
  dialog->SetOptions(options);
  RunModal(*dialog, [](CDialog& panel) {
    HWND frame = ::GetParent(panel.GetSafeHwnd());
    EXPECT_TRUE(SaveScreenshot(frame, "viewer-save-as-pdf-dialog"));
    ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
}
