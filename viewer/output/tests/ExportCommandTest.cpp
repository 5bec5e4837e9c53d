// The export as the user starts it: the dialog's choice decides the file and the heading record,
// and what goes wrong is said.

#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/shell/commdlg.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/tests/BatchFixture.h"
#include "viewer/output/ExportCommand.h"
#include "viewer/output/tests/OutputTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ExportCommand : public ::testing::Test {
protected:
  void SetUp() override {
    UseViewerTexts();
    BatchFiles batch;
    batch.header = Header("Invoices", {"Customer", "Invoice No"});
    batch.index = "001;1;00000001;B;D;0;0;0;0;0;0;1;0;ACME;INV-1\r\n";
    batch.folders = {"1/00"};
    batch.Write(m_folder.Path() / "batches/A");
    // The query asks for "Invoice No" with any value, so the batch's one document is the one hit
    // every export writes.
    ASSERT_EQ(SearchAllDocuments(m_plant, m_folder.Wide("batches"), u"Invoice No"), 1);
    // Every typed name is put below this folder, so the written files land beside the batches
    // folder.
    m_initialDir = m_folder.Wide();
  }

  // Runs the command; once the dialog shows, the type (1 XML, 2 CSV) and name are chosen and the
  // heading switch clicked when asked; an empty name cancels.
  BOOL Run(BOOL& includeHeadings, int type, LPCWSTR name, bool clickHeadings = false) {
    // The dialog runs modally inside ExportSearchResults; the zero-delay timer fires from its
    // message loop, so the script runs while the dialog shows.
    QTimer::singleShot(0, [&] {
      HWND frame = ShownDialog();
      ASSERT_NE(frame, nullptr);
      WCHAR shown[MAX_PATH] {};
      ::GetDlgItemTextW(frame, IDC_FILE_FOLDER, shown, MAX_PATH);
      // Read before anything is chosen, so it is the folder the dialog opened in, for a cancelled
      // run as well.
      m_shownFolder = shown;
      if (!*name) {
        ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
      }
      // The panel that holds the heading switch is taken as the last window among the file-type
      // box's siblings.
      HWND panel = ::GetWindow(::GetDlgItem(frame, IDC_FILE_TYPE), GW_HWNDLAST);
      if (clickHeadings) ::SendMessageW(::GetDlgItem(panel, 1001), BM_CLICK, 0, 0);
      ::SendDlgItemMessageW(frame, IDC_FILE_TYPE, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
      ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE), 0);
      ::SetDlgItemTextW(frame, IDC_FILE_NAME, (m_initialDir + u"/" + name).GetString());
      ::SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // Both `includeHeadings` and `m_exportFolder` go in by reference: the command reads them to
    // set up the dialog and writes back the user's choice and the chosen file's folder.
    return ExportSearchResults(nullptr, m_plant, includeHeadings, m_exportFolder);
  }

  TempFolder m_folder;
  CIBSPlant m_plant;
  CString m_initialDir;
  CString m_exportFolder;  // as the settings keep it
  CString m_shownFolder;   // where the last dialog opened
};

}  // namespace

TEST_F(ExportCommand, WritesTheResultsWithTheHeadingTheUserChose) {
  // One yes for each run's question about the typed name.
  BoxRecorder boxes({IDYES, IDYES});
  BOOL includeHeadings = FALSE;
  ASSERT_TRUE(Run(includeHeadings, 2, u"hits", true));
  EXPECT_TRUE(includeHeadings) << "the switch goes back into the option";
  EXPECT_EQ(ReadBytes(m_folder.Path() / "hits.csv"),
            "\xEF\xBB\xBF\"Batch\",\"Document number\",\"Invoice No\"\r\n\"Invoices\",\"00000001\",\"INV-1\"\r\n");

  // The second click turns the option off again, so the XML file holds only the document's record,
  // with no heading record.
  ASSERT_TRUE(Run(includeHeadings, 1, u"hits", true));
  EXPECT_FALSE(includeHeadings);
  EXPECT_EQ(ReadBytes(m_folder.Path() / "hits.xml"),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<data>\r\n<recordlist>\r\n"
            "<record>\r\n<item>Invoices</item>\r\n<item>00000001</item>\r\n<item>INV-1</item>\r\n</record>\r\n"
            "\r\n</recordlist>\r\n</data>");
}

TEST_F(ExportCommand, AFileThatCannotBeWrittenIsSaidAndACancelWritesNothing) {
  BoxRecorder boxes({IDYES});
  BOOL includeHeadings = TRUE;
  // The folder "missing" does not exist, so after the create prompt the write fails and the
  // command answers FALSE.
  EXPECT_FALSE(Run(includeHeadings, 2, u"missing/hits"));
  ASSERT_EQ(boxes.asked.size(), 2u) << "the create prompt, then the error";
  EXPECT_EQ(boxes.asked[1].text,
            CString(u"The index data could not be written to the file; a file that was there before is unchanged."));
  EXPECT_EQ(boxes.asked[1].caption, CString(u"Error"));

  // An empty name cancels: no box is shown, the option keeps its value, and the fixture's folder
  // still holds only the batches folder.
  EXPECT_FALSE(Run(includeHeadings, 2, u""));
  EXPECT_EQ(boxes.asked.size(), 2u);
  EXPECT_TRUE(includeHeadings);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(ExportCommand, TheDialogOpensInTheLastExportsFolderElseInTheDocuments) {
  // The desktop's documents folder, as its user folders name it.
  std::filesystem::create_directories(m_folder.Path() / "Dokumente");
  std::filesystem::create_directories(m_folder.Path() / "exports");
  std::filesystem::create_directories(m_folder.Path() / "config");
  // The user folders file points the documents folder into the fixture, and the variable set below
  // makes the desktop read this file, so the fallback folder is one the test can check.
  WriteBytes(m_folder.Path() / "config/user-dirs.dirs",
             "XDG_DOCUMENTS_DIR=\"" + (m_folder.Path() / "Dokumente").string() + "\"\n");
  ScopedEnvironment config("XDG_CONFIG_HOME", (m_folder.Path() / "config").c_str());
  BoxRecorder boxes({IDYES, IDYES});
  BOOL includeHeadings = FALSE;
  // An empty relative name stands for the fixture's folder itself.
  const auto folder = [this](const char* relative) { return *relative ? m_folder.Wide(relative) : m_folder.Wide(); };
  // The steps run in order and build on each other: the first saves into exports with nothing
  // remembered, so the dialog opens in Dokumente and exports is remembered; the second opens in
  // exports and saves "hits" in the fixture's folder, which becomes the remembered one; the cancel
  // opens there and leaves it remembered.
  const struct {
    const char* what;
    LPCWSTR name;  // typed below the fixture's folder; empty cancels
    const char* opened;
    const char* remembered;
  } steps[] = {
      {"nothing remembered", u"exports/hits", "Dokumente", "exports"},
      {"the last export's folder", u"hits", "exports", ""},
      {"a cancel keeps it", u"", "", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    Run(includeHeadings, 2, step.name);
    EXPECT_EQ(m_shownFolder.ToUtf8(), folder(step.opened).ToUtf8());
    EXPECT_EQ(m_exportFolder.ToUtf8(), folder(step.remembered).ToUtf8());
  }
  // Set by hand to a path under the fixture that was never created.
  m_exportFolder = m_folder.Wide("gone");
  Run(includeHeadings, 2, u"");
  EXPECT_EQ(m_shownFolder.ToUtf8(), folder("Dokumente").ToUtf8()) << "a remembered folder that is gone";
}
