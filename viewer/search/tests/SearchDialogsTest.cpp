// The search command with the program's dialogs: from the new-search dialog, filled from the last
// search, to the results list, and a second search over the list of the first.

#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"
#include "viewer/search/CSearchDialogs.h"
#include "viewer/search/CSearchReadRunner.h"
#include "viewer/search/CSearchResultsDlg.h"
#include "viewer/search/tests/SearchTestSupport.h"

#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/ui/comctl/commctrl.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Presses OK in the new-search dialog once it shows (looking for a second at most); counts the
// dialogs it saw.
void OKWhenShown(int& seen, int attempts = 50) {
  QTimer::singleShot(20, [&seen, attempts] {
    HWND dialog = ShownDialog();
    if (!dialog) {
      if (attempts > 0) OKWhenShown(seen, attempts - 1);
      return;
    }
    ++seen;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
}

std::vector<std::string> Numbers(CSearchResultsDlg& results) {
  std::vector<std::string> numbers;
  for (int item = 0; item < results.GetList().GetItemCount(); ++item) numbers.push_back(results.GetList().GetItemText(item, 1).ToUtf8());
  return numbers;
}

}  // namespace

TEST(SearchDialogs, FromTheLastValuesToTheResultsListAndAgain) {
  UseViewerLanguage();
  TempFolder folder;
  WriteTwoBatches(folder.Path());
  CMainSettings settings;
  settings.m_general.nSearchMode = 2;
  settings.m_general.strPath = folder.Wide();
  settings.m_general.nRemberSearch = 1;
  settings.m_lastSearchValues = {{u"Customer", u"acme*"}, {CMainSettings::kDocumentKey, u""}};
  settings.m_bAllBatches = TRUE;

  CIBSPlant plant;
  CSearchResultsDlg results;
  int closed = 0;
  CSearchDialogs dialogs(nullptr, results, settings, [&closed] { ++closed; });
  CSearchCommand command(plant, settings, dialogs, nullptr);
  int seen = 0;
  OKWhenShown(seen);
  ASSERT_EQ(command.Run(), CSearchCommand::searched);
  EXPECT_EQ(seen, 1);
  // The remembered pattern searched all batches; Contracts has no customer and is left out.
  EXPECT_TRUE(results.IsShown());
  EXPECT_EQ(Numbers(results), (std::vector<std::string> {"00012345", "00012347"}));
  EXPECT_TRUE(settings.m_bAllBatches);

  // Without remembering, the dialog starts empty: every document of every batch is a hit.
  settings.m_general.nRemberSearch = 0;
  OKWhenShown(seen);
  ASSERT_EQ(command.Run(), CSearchCommand::searched);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(results.GetList().GetItemCount(), 6);
  EXPECT_EQ(closed, 0) << "no document was shown";
  ASSERT_FALSE(settings.m_lastSearchValues.empty());
  results.DestroyWindow();
}

// An index of gigabytes (a sparse file) keeps the reading busy: the progress dialog shows, with
// its task and how far the reading has come, and its Stop ends the search at once. The results
// list the hits found before the stop: the batches read whole and the huge index's first line,
// not its last; a line under the list says that the search was stopped and how far it came, in
// the language chosen. A quick search shows no progress dialog, nor that line.
TEST(SearchDialogs, AHugeIndexShowsTheProgressDialogWhoseStopListsTheHitsFoundSoFar) {
  UseViewerLanguage();
  TempFolder folder;
  WriteTwoBatches(folder.Path());
  BatchFiles huge;
  huge.header = Header("Huge", {"Customer", "City"});
  huge.folders = {"1/00", "2/00"};
  huge.Write(folder.Path() / "zhuge");
  const fs::path index = folder.Path() / "zhuge/DOC_CD/Database/index.dat";
  const std::string last = "\r\n001;1;00030002;B;D;0;0;0;0;0;0;1;0;ACME;Paris\r\n";
  constexpr off_t kSize = off_t {4} << 30;
  WriteBytes(index, "001;1;00030001;B;D;0;0;0;0;0;0;1;0;ACME;Paris\r\n");
  ASSERT_EQ(truncate(index.c_str(), kSize), 0);
  {
    std::fstream tail(index, std::ios::in | std::ios::out | std::ios::binary);
    tail.seekp(kSize - static_cast<off_t>(last.size()));
    tail << last;
  }
  CMainSettings settings;
  settings.m_general.nSearchMode = 2;
  settings.m_general.strPath = folder.Wide();
  CIBSPlant plant;
  CSearchResultsDlg results;
  CSearchDialogs dialogs(nullptr, results, settings, [] {});
  auto& reading = static_cast<CSearchReadRunner&>(*dialogs.GetReadRunner());
  CSearchCommand command(plant, settings, dialogs, nullptr);

  int seen = 0;
  CString task;
  int percent = -1;
  std::chrono::steady_clock::time_point stopped;
  std::function<void(int)> stopWhenShown = [&](int attempts) {
    QTimer::singleShot(20, [&, attempts] {
      HWND dialog = ShownDialog();
      HWND stop = dialog ? GetDlgItem(dialog, 1041) : nullptr;
      if (!stop || !IsWindowVisible(stop)) {
        if (attempts > 0) stopWhenShown(attempts - 1);
        return;
      }
      // The progress shows after the timer's first turns, and on a loaded machine the reader may
      // take a while to reach its first percent.
      const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      do {
        Pump(100);
        percent = static_cast<int>(SendMessageW(GetDlgItem(dialog, 1040), PBM_GETPOS, 0, 0));
      } while (percent < 1 && std::chrono::steady_clock::now() < patience);
      task = ItemText(*CWnd::FromHandle(dialog), 1037);
      stopped = std::chrono::steady_clock::now();
      ClickControl(stop);
    });
  };
  OKWhenShown(seen);
  stopWhenShown(500);
  ASSERT_EQ(command.Run(), CSearchCommand::searched);
  const double stopTook = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
  EXPECT_TRUE(reading.HasShownDialog());
  EXPECT_EQ(task, CString(u"Reading the index files..."));
  EXPECT_GE(percent, 1);
  EXPECT_LT(percent, 100);
  EXPECT_LT(stopTook, 2.0) << "the stop took its time";
  EXPECT_TRUE(plant.WasStopped());
  std::vector<std::string> listed = Numbers(results);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string> {"00012345", "00012346", "00012347", "00012348", "00020001", "00020002", "00030001"}));
  CWnd* note = results.GetDlgItem(CSearchResultsDlg::IDC_STOPPED);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->IsWindowVisible());
  const std::string said = ItemText(results, CSearchResultsDlg::IDC_STOPPED).ToUtf8();
  EXPECT_TRUE(std::regex_match(said, std::regex("Search stopped after reading [0-9.]+ [KMG]B of 4\\.0 GB: the hits found until then are listed\\.")))
      << said;
  CRect list, line;
  results.GetList().GetWindowRect(&list);
  note->GetWindowRect(&line);
  EXPECT_LE(list.bottom, line.top) << "the list covers the line";
  EXPECT_GT(line.Width(), 0);
  UseViewerLanguage(u"de-de");
  results.RefreshTexts();
  const std::string german = ItemText(results, CSearchResultsDlg::IDC_STOPPED).ToUtf8();
  EXPECT_TRUE(std::regex_search(german, std::regex("^Suche angehalten, nachdem [0-9,]+ [KMG]B von 4,0 GB gelesen waren"))) << german;
  UseViewerLanguage();

  // Without the huge batch the search ends before the dialog would show.
  fs::remove_all(folder.Path() / "zhuge");
  OKWhenShown(seen);
  ASSERT_EQ(command.Run(), CSearchCommand::searched);
  EXPECT_FALSE(reading.HasShownDialog());
  EXPECT_FALSE(plant.WasStopped());
  EXPECT_EQ(results.GetList().GetItemCount(), 6);
  EXPECT_FALSE(note->IsWindowVisible());
  results.DestroyWindow();
}
