// Quitting the viewer after a search: the settings written once as the main frame closes, among
// them one "LastSearchValues" key per index field of the batch searched. One batch whose header
// names 200, 2,000 and 19,999 fields is searched through the search command (the query as the
// new-search dialog leaves it when OK is pressed with nothing typed), then the settings are saved:
//   - first quit: no settings file yet;
//   - next quit: the settings of the first quit loaded at start-up, the same search, saved again,
//     so that every key is found among those already in the file;
//   - next start: those settings loaded.
// The time per key stays about the same from one size to the next when the growth is linear.
//
//   settings_quit [RUNS [FIELDS...]]     medians of RUNS (5) runs; other sizes when given

#include "bench/BenchTiming.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"
#include "viewer/search/CSearchCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A batch of `fields` fields and two documents below `root`.
void WriteBatch(const fs::path& root, int fields) {
  fs::create_directories(root / "DOC_CD/Database");
  fs::create_directories(root / "DOC_CD/DATA/0/00");
  std::ofstream header(root / "DOC_CD/Database/indexhdr.dat", std::ios::binary);
  header << "P\r\nFields " << fields << "\r\n3\r\n4\r\n5\r\n" << fields << "\r\n";
  for (int field = 0; field < fields; ++field) header << "Index field " << field << "\r\n";
  std::ofstream index(root / "DOC_CD/Database/index.dat", std::ios::binary);
  for (const char* number : {"10000000", "20000000"}) {
    index << "001;1;" << number << ";B;D;0;0;0;0;0;0;1;0";
    for (int field = 0; field < fields; ++field) index << ";v" << field;
    index << "\r\n";
  }
}

// What the new-search dialog does on OK with nothing typed: a query pair per field of all
// batches, and the last values it hands back.
class OkWithNothingTyped : public CSearchCommandWindows {
public:
  void OnStoreClosed() override {}
  void ClearResults() override {}
  BOOL AskQuery(CIBSPlant& plant, CSearchLastValues& last, BOOL) override {
    if (!plant.Load()) return FALSE;
    CDPXStringList names;
    plant.GetFieldNames(0, u"", names);
    plant.ClearQuery();
    plant.SetDocumentPattern(u"*");
    last.values.clear();
    CString name;
    for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, name);) {
      plant.AddQueryPair(name, u"*");
      last.values.emplace_back(name, CString());
    }
    last.values.emplace_back(CMainSettings::kDocumentKey, CString());
    last.strBatchName.Empty();
    last.bAllBatches = TRUE;
    plant.SetBatchSelection(0, u"All");
    return TRUE;
  }
  void ShowResults(CIBSPlant&) override {}
};

// Searches the batches of `batches` with the settings, as the program does before it quits.
void Search(CMainSettings& settings, const fs::path& batches) {
  settings.m_general.nSearchMode = 2;
  settings.m_general.strPath = CString::FromUtf8(batches.string());
  CIBSPlant plant;
  OkWithNothingTyped windows;
  CSearchCommand command(plant, settings, windows, nullptr);
  if (command.Run() != CSearchCommand::searched || command.GetBatchesSearched() != 1) {
    std::fprintf(stderr, "settings_quit: the search did not run\n");
    std::exit(1);
  }
}

struct Times {
  double firstQuit { 0 }, nextQuit { 0 }, nextStart { 0 };
  size_t keys { 0 };
};

Times Measure(const fs::path& batches, const fs::path& sys) {
  Times times;
  fs::remove_all(sys);
  fs::create_directories(sys);
  const CString folder = CString::FromUtf8(sys.string());
  {
    CMainSettings settings;
    settings.InitSettingsPaths(folder);
    settings.LoadSettings();
    Search(settings, batches);
    times.keys = settings.m_lastSearchValues.size();
    const auto start = std::chrono::steady_clock::now();
    if (!settings.SaveSettings()) std::exit(1);
    times.firstQuit = Seconds(start);
  }
  CMainSettings settings;
  settings.InitSettingsPaths(folder);
  auto start = std::chrono::steady_clock::now();
  settings.LoadSettings();
  times.nextStart = Seconds(start);
  Search(settings, batches);
  start = std::chrono::steady_clock::now();
  if (!settings.SaveSettings()) std::exit(1);
  times.nextQuit = Seconds(start);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::error_code error;
  std::string folder = (fs::temp_directory_path(error) / "qv-quit-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;

  std::printf("quitting after a search of one batch; medians of %d runs\n", runs);
  std::printf("%8s  %8s  %12s  %12s  %12s  %14s\n", "fields", "keys", "first quit", "next quit", "next start",
              "next quit/key");
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {200, 2000, 19999};
  for (const int fields : sizes) {
    const fs::path batches = fs::path(folder) / std::to_string(fields);
    WriteBatch(batches / "batch", fields);
    std::vector<double> first, next, start;
    Times last;
    for (int run = 0; run < runs; ++run) {
      last = Measure(batches, fs::path(folder) / "Sys");
      first.push_back(last.firstQuit);
      next.push_back(last.nextQuit);
      start.push_back(last.nextStart);
    }
    std::printf("%8d  %8zu  %9.1f ms  %9.1f ms  %9.1f ms  %11.2f us\n", fields, last.keys, Median(first) * 1e3,
                Median(next) * 1e3, Median(start) * 1e3, Median(next) * 1e6 / static_cast<double>(last.keys));
    std::fflush(stdout);
  }
  fs::remove_all(folder, error);
  return 0;
}
