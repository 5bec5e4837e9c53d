// The search command around the store: where the batches are looked for, what the query dialog is
// given and what comes back into the settings, and what is handed on to the results.

#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"
#include "viewer/model/tests/BatchFixture.h"
#include "viewer/search/CSearchCommand.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Stands in for the dialogs: opens the store as the new-search dialog does, records what it was
// given and puts a fixed query into the store.
class ScriptedWindows : public CSearchCommandWindows {
public:
  // Each hook appends a short tag, so the tests can compare the order of the command's calls as
  // one list, e.g. {"clear", "ask", "show 2"}.
  void OnStoreClosed() override { calls.push_back("closed"); }
  void ClearResults() override { calls.push_back("clear"); }
  // The values are copied into given before they are changed, so a test sees what the command
  // offered. Load and the batch list run even when the answer is cancel.
  BOOL AskQuery(CIBSPlant& plant, CSearchLastValues& last, BOOL switchMode) override {
    calls.push_back(switchMode ? "ask switch" : "ask");
    given = last;
    opened = plant.Load();
    batches.RemoveAll();
    plant.GetBatchDisplayNames(batches);
    // Cancel leaves the store's query and last untouched; the cancel test relies on the settings
    // staying as they were.
    if (!answerOK) return FALSE;
    plant.ClearQuery();
    plant.SetDocumentPattern(u"*");
    plant.AddQueryPair(u"Customer", customer);
    plant.SetBatchSelection(0, u"All");
    // Two values come back, the customer pattern and an empty document entry, with no batch name
    // and all batches; the tests find these again in the settings after a search.
    last.values = {{u"Customer", customer}, {u"__DOCUMENT__", u""}};
    last.strBatchName.Empty();
    last.bAllBatches = TRUE;
    return TRUE;
  }
  // The hit count is recorded, e.g. "show 2" for acme* over SetUp's three rows, where the tests
  // expect ACME Corp and acme gmbh to match but not Baker.
  void ShowResults(CIBSPlant& plant) override {
    calls.push_back("show " + std::to_string(plant.GetResultCount()));
  }

  std::vector<std::string> calls;
  CSearchLastValues given;
  CDPXStringList batches;
  BOOL opened { FALSE };
  bool answerOK { true };
  LPCWSTR customer { u"acme*" };
};

class SearchCommand : public ::testing::Test {
protected:
  // One batch, Invoices, with the fields Customer and City; each of the three index rows ends with
  // its values for these two.
  void SetUp() override {
    BatchFiles invoices;
    invoices.header = Header("Invoices", {"Customer", "City"});
    invoices.index = "001;1;00012345;B;D;0;0;0;0;0;0;1;0;ACME Corp;Berlin\r\n"
                     "001;1;00012346;B;D;0;0;0;0;0;0;1;0;Baker;Oslo\r\n"
                     "001;1;00012347;B;D;0;0;0;0;0;0;1;0;acme gmbh;Rome\r\n";
    invoices.folders = {"5/34", "6/34", "7/34"};
    invoices.images = {"5/34/00012001.TIF"};
    invoices.Write(m_folder.Path() / "batches/one");
    // Mode 2 searches the folder in strPath, as the first test's table shows; here that is the
    // temporary batches folder.
    m_settings.m_general.nSearchMode = 2;
    m_settings.m_general.strPath = m_folder.Wide("batches");
  }

  // A fresh command for each run, over the fixture's plant, settings and scripted windows; message
  // boxes go to m_boxes.
  CSearchCommand Command() { return CSearchCommand(m_plant, m_settings, m_windows, &m_boxes); }

  TempFolder m_folder;
  CIBSPlant m_plant;
  CMainSettings m_settings;
  ScriptedWindows m_windows;
  RecordingWindows m_boxes;
};

}  // namespace

TEST_F(SearchCommand, LocationFollowsTheSearchModeUnlessStartedWithAProfile) {
  m_settings.m_general.strDriver = u"/media/cd/";
  m_settings.m_general.strPath = u"/srv/batches";
  m_settings.m_general.strAllDrives = u"/a;/b";
  const struct {
    int searchMode;
    bool switchOn;
    int openMode;
    const char* location;
  } cases[] = {
      {1, false, CIBSPlant::openRoot, "/media/cd/"},
      {2, false, CIBSPlant::openFolder, "/srv/batches"},
      {3, false, CIBSPlant::openRootList, "/a;/b"},
      {0, false, CIBSPlant::openProfile, ""},
      {7, false, CIBSPlant::openProfile, ""},
      {2, true, CIBSPlant::openProfile, "/home/anna/batch profile.dps"},
  };
  // openMode starts at -9 and location at a text, so each case proves PickLocation writes both;
  // modes 0 and 7 fall back to a profile with no location, and the switch wins over mode 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.searchMode) + (c.switchOn ? " with -M:" : ""));
    m_settings.m_general.nSearchMode = c.searchMode;
    CSearchCommand command = Command();
    command.SetSwitch(c.switchOn, u"/home/anna/batch profile.dps");
    int openMode = -9;
    CString location = u"left over";
    command.PickLocation(openMode, location);
    EXPECT_EQ(openMode, c.openMode);
    EXPECT_EQ(location.ToUtf8(), c.location);
  }
}

TEST_F(SearchCommand, SearchesWhatTheDialogAskedAndKeepsWhatWasTypedAlsoWhenNotRemembering) {
  m_settings.m_lastSearchValues = {{u"Customer", u"old"}};
  m_settings.m_strBatchName = u"Invoices";
  for (int remember : {0, 1}) {
    SCOPED_TRACE(remember ? "remembering" : "not remembering");
    m_settings.m_general.nRemberSearch = remember;
    // Reset on each pass, since the previous pass's search wrote its values back into the
    // settings.
    m_settings.m_lastSearchValues = {{u"Customer", u"old"}};
    m_windows.calls.clear();
    CSearchCommand command = Command();
    ASSERT_EQ(command.Run(), CSearchCommand::searched);
    EXPECT_TRUE(m_windows.opened);
    EXPECT_EQ(Texts(m_windows.batches), std::vector<std::string> {"Invoices"});
    EXPECT_EQ(m_windows.given.values.size(), remember ? 1u : 0u) << "the last values are offered only when remembering";
    EXPECT_EQ(m_windows.given.strBatchName.ToUtf8(), remember ? "Invoices" : "");
    // clear comes before ask: the old results are emptied before the query dialog opens.
    EXPECT_EQ(m_windows.calls, (std::vector<std::string> {"clear", "ask", "show 2"}));
    EXPECT_EQ(command.GetBatchesSearched(), 1);
    EXPECT_EQ(command.GetHits(), 2);
    // The typed values are kept even when not remembering; only offering them depends on
    // nRemberSearch.
    ASSERT_EQ(m_settings.m_lastSearchValues.size(), 2u);
    EXPECT_EQ(m_settings.m_lastSearchValues[0].second.ToUtf8(), "acme*");
    EXPECT_TRUE(m_settings.m_bAllBatches);
    EXPECT_EQ(m_settings.m_strBatchName.ToUtf8(), "");
    // The search stored an empty batch name (all batches), so it is put back for the second pass.
    m_settings.m_strBatchName = u"Invoices";
  }
  EXPECT_EQ(m_plant.GetState(), CIBSPlant::stateSearched);
  EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(SearchCommand, CancelKeepsTheStoreOpenAndTheSettingsAsTheyWere) {
  m_settings.m_lastSearchValues = {{u"Customer", u"old"}};
  m_windows.answerOK = false;
  // No show follows the ask, the store stays opened rather than searched, and the last values keep
  // "old".
  EXPECT_EQ(Command().Run(), CSearchCommand::cancelled);
  EXPECT_EQ(m_windows.calls, (std::vector<std::string> {"clear", "ask"}));
  EXPECT_EQ(m_plant.GetState(), CIBSPlant::stateOpened);
  ASSERT_EQ(m_settings.m_lastSearchValues.size(), 1u);
  EXPECT_EQ(m_settings.m_lastSearchValues[0].second.ToUtf8(), "old");
}

TEST_F(SearchCommand, ADocumentOnScreenIsClosedFirst) {
  FakeBrowser browser;
  m_plant.SetBrowser(&browser);
  ASSERT_EQ(Command().Run(), CSearchCommand::searched);
  // Opening a document takes the plant to stateShown; the next search must first let go of it.
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012345"));
  ASSERT_EQ(m_plant.GetState(), CIBSPlant::stateShown);
  m_windows.calls.clear();
  const int emptied = browser.emptied;
  m_windows.customer = u"baker";
  ASSERT_EQ(Command().Run(), CSearchCommand::searched);
  // closed precedes clear: the shown document is closed before the results are emptied, and only
  // Baker matches baker.
  EXPECT_EQ(m_windows.calls, (std::vector<std::string> {"closed", "clear", "ask", "show 1"}));
  EXPECT_GT(browser.emptied, emptied) << "the browser lets go of the old document";
  EXPECT_EQ(m_plant.GetCurrentDocument(), nullptr);
}

TEST_F(SearchCommand, AMissingFolderIsToldAndNothingIsAsked) {
  m_settings.m_general.strPath = m_folder.Wide("gone");
  EXPECT_EQ(Command().Run(), CSearchCommand::noFolder);
  // The error names the missing path; only clear was recorded, so the results are emptied before
  // the folder is checked and the dialog is never asked.
  EXPECT_EQ(m_boxes.boxes, std::vector<std::string> {"error MSG_ERR_DIRECTORY_UNEXIST <%directory%>=" + (m_folder.Path() / "gone").string()});
  EXPECT_EQ(m_windows.calls, std::vector<std::string> {"clear"});
  // A file where the folder should be is no folder either.
  WriteBytes(m_folder.Path() / "file", "x");
  m_settings.m_general.strPath = m_folder.Wide("file");
  EXPECT_EQ(Command().Run(), CSearchCommand::noFolder);
  // No folder at all is told as none chosen, not as a folder without a name.
  m_boxes.boxes.clear();
  m_settings.m_general.strPath.Empty();
  EXPECT_EQ(Command().Run(), CSearchCommand::noFolder);
  // An empty path gives its own message, with no directory in it.
  EXPECT_EQ(m_boxes.boxes, std::vector<std::string> {"error MSG_ERR_NOFOLDER_CHOSEN"});
}

TEST_F(SearchCommand, TheDiscDriveIsFoundOnceAndAnEmptyDriveAsksForADisc) {
  fs::create_directories(m_folder.Path() / "drive");
  // A mount table where /dev/sr0 is mounted on the drive folder, next to the root disk.
  WriteBytes(m_folder.Path() / "mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + (m_folder.Path() / "drive").string() + " udf ro 0 0\n");
  m_settings.m_general.nSearchMode = 1;
  m_settings.m_general.strDriver.Empty();
  {
    // The drive is empty: the user is asked for a disc and cancels.
    CSearchCommand command = Command();
    command.SetMountTable(m_folder.Wide("mounts"));
    EXPECT_EQ(command.Run(), CSearchCommand::cancelled);
    // The drive found in the table is written to the settings with a trailing slash, though the
    // run itself was cancelled.
    EXPECT_EQ(m_settings.m_general.strDriver.ToUtf8(), (m_folder.Path() / "drive").string() + "/");
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    // rfind from position 0 checks only that the box starts with the question's key, whatever
    // follows it.
    EXPECT_EQ(m_boxes.boxes[0].rfind("question MSG_LOADCDTODRIVE_RETRY", 0), 0u) << m_boxes.boxes[0];
    EXPECT_EQ(m_windows.calls, std::vector<std::string> {"clear"});
  }
  // With the batch on the disc the search runs over it.
  fs::rename(m_folder.Path() / "batches/one/DOC_CD", m_folder.Path() / "drive/DOC_CD");
  m_boxes.boxes.clear();
  m_windows.calls.clear();
  // This command gets no mount table: the driver stored by the first run is used, which is what
  // finding the drive once means here.
  CSearchCommand command = Command();
  EXPECT_EQ(command.Run(), CSearchCommand::searched);
  EXPECT_EQ(m_windows.calls, (std::vector<std::string> {"clear", "ask", "show 2"}));
  EXPECT_EQ(m_plant.GetOpenMode(), CIBSPlant::openRoot);
  EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(SearchCommand, WithoutADiscDriveTheUserIsToldAndDriverStaysEmpty) {
  WriteBytes(m_folder.Path() / "mounts", "/dev/sda1 / ext4 rw 0 0\n");
  m_settings.m_general.nSearchMode = 1;
  CSearchCommand command = Command();
  command.SetMountTable(m_folder.Wide("mounts"));
  EXPECT_EQ(command.Run(), CSearchCommand::noDrive);
  EXPECT_EQ(m_boxes.boxes, std::vector<std::string> {"error MSG_ERR_NOCDROMDRIVE"});
  EXPECT_TRUE(m_settings.m_general.strDriver.IsEmpty());
  EXPECT_EQ(m_windows.calls, std::vector<std::string> {"clear"});
}

TEST_F(SearchCommand, APendingSearchRunsOnlyWithTheSwitchAndOpensItsProfile) {
  CSearchCommand command = Command();
  EXPECT_FALSE(command.RunPending());
  EXPECT_TRUE(m_windows.calls.empty());

  const std::string profile = "[Orbel]\r\nRoot = " + (m_folder.Path() / "batches/one").string() + "\r\nIndex = " +
                              (m_folder.Path() / "batches/one/DOC_CD/Database/index.dat").string() + "\r\nIndexHdr = " +
                              (m_folder.Path() / "batches/one/DOC_CD/Database/indexhdr.dat").string() + "\r\n";
  // A profile with an Orbel section naming the root, index and index header of batches/one.
  WriteBytes(m_folder.Path() / "my batch.dps", profile);
  // "SearchMode" names a folder that does not exist: the switch takes no notice of it.
  m_settings.m_general.strPath = m_folder.Wide("gone");
  command.SetSwitch(TRUE, m_folder.Wide("my batch.dps"));
  EXPECT_TRUE(command.RunPending());
  EXPECT_EQ(m_windows.calls, (std::vector<std::string> {"clear", "ask switch", "show 2"}));
  EXPECT_EQ(m_plant.GetOpenMode(), CIBSPlant::openProfile);
  EXPECT_TRUE(m_boxes.boxes.empty());
}

// A FIFO or a link to /dev/zero where the "-M:" profile, an index header or an index should be:
// the search names the file within seconds and searches whatever else there is. It runs in a
// child process, so that a hang fails the test instead of stopping the run.
TEST_F(SearchCommand, AFileThatIsNoPlainFileIsNamedAndTheSearchGoesOn) {
  // A second batch, Others, whose one row would also match acme*; the profile two.dps points at it
  // alone.
  BatchFiles others;
  others.header = Header("Others", {"Customer"});
  others.index = "001;1;00022345;B;D;0;0;0;0;0;0;1;0;ACME Ltd\r\n";
  others.folders = {"5/34"};
  others.Write(m_folder.Path() / "batches/two");
  const std::string database = "batches/two/DOC_CD/Database/";
  WriteBytes(m_folder.Path() / "two.dps", "[Orbel]\r\nRoot = " + (m_folder.Path() / "batches/two").string() + "\r\nIndex = " +
                                              (m_folder.Path() / database / "index.dat").string() + "\r\nIndexHdr = " +
                                              (m_folder.Path() / database / "indexhdr.dat").string() + "\r\n");
  const struct {
    const char* what;
    bool switchOn;
    std::string planted;
    const char* kind;
    const char* shown;
  } cases[] = {
      {"-M: profile a FIFO", true, "two.dps", "fifo", "show 0"},
      {"-M: profile /dev/zero", true, "two.dps", "zero", "show 0"},
      {"-M: profile's index a FIFO", true, database + "index.dat", "fifo", "show 0"},
      {"folder, index header /dev/zero", false, database + "indexhdr.dat", "zero", "show 2"},
      {"folder, index a FIFO", false, database + "index.dat", "fifo", "show 2"},
  };
  // With the switch only two.dps's batch is searched, so a spoiled profile or index leaves 0 hits;
  // in folder mode batches/two is spoiled but batches/one still gives 2.
  for (const auto& c : cases) {
    const fs::path planted = m_folder.Path() / c.planted;
    // The file's bytes are kept so that it can be written back after the case, leaving the batch
    // whole for the next one.
    const std::string kept = ReadBytes(planted);
    PlantSpecialFile(planted, c.kind);
    const ChildOutcome outcome = RunInChild(
        [&] {
          // Inside the child the plant's own messages go to the same recorder, so the named file
          // shows up among the boxes.
          m_plant.SetWindowLink(&m_boxes);
          CSearchCommand command = Command();
          command.SetSwitch(c.switchOn, m_folder.Wide("two.dps"));
          command.Run();
          std::string answer;
          for (const std::string& box : m_boxes.boxes) answer += box + "\n";
          // Every box on its own line, then the last windows call, so one string checks both the
          // message and the hit count.
          return answer + m_windows.calls.back();
        },
        20);
    ASSERT_TRUE(outcome.ended) << c.what << ": the child hung or died";
    // Exactly one box is expected, naming the planted path, followed by the show call: the search
    // went on past the bad file.
    EXPECT_EQ(outcome.answer, "error MSG_ERR_FILE_NOTPLAIN <%file%>=" + planted.string() + "\n" + c.shown) << c.what;
    // The special file is removed before its bytes are written back, so a plain file takes its
    // place.
    fs::remove(planted);
    WriteBytes(planted, kept);
  }
}
