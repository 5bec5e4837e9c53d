// From the new-search dialog's OK to the results listed, each run a whole process of its own: how
// much listing the hits adds to the search, in time and in memory.
//
//   qv_results_bench [--runs N] WIDE_FOLDER...
//
// Each WIDE_FOLDER is a wide set of thirty fields (qv_batchgen --set wide), of any size: the bench
// target passes held-out ones of 120,000 and 1,000,000 lines. Over each set two queries, each as the
// new-search dialog makes it (every field of the batches, "*" where nothing was typed): nothing
// typed, which lists every document, and a broad one (SearchQueries.h). Per query, taking turns:
//   - the search alone: a fresh process opens the batches, then times the search from OK on;
//   - the search and the results listed: the same, then the results dialog made and filled
//     (rows made, sorted by the batch column, the window painted);
//   - a case-insensitive grep over the same index files anchored to the same fields.
// For the two viewer processes: the time from OK to the end, the whole process's wall time, and how
// much the process grew from OK on (its peak resident size less its size at OK), beside the index
// files' size. Medians of N (5) runs. Targets: listing every document takes at most 1.5 times the
// search alone, and the viewer grows by at most 1.5 times the index files' size.
//
// With every document listed, a sort by a text column (the free-text "Subject", a distinct text of
// 20 to 60 letters a row in several languages), taking turns with the same column cut from the index
// files and sorted by sort -f, both as the C library's byte order (LC_ALL=C) and as the German
// order (LC_ALL=de_DE.UTF-8, when that locale is installed), as processes: the sort's time from the
// click to the rows in order and painted, and how much the viewer grew while sorting, a row.
// Target: the sort within 1.2 times cut | sort -f.
//
// Internally a run is `qv_results_bench --run search|listed|sorted FOLDER QUERY`, which prints its
// figures (for "sorted": the sort's own seconds and growth).

#include "bench/BenchTiming.h"
#include "bench/search/SearchQueries.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/search/CNewSearchDialog.h"
#include "viewer/search/CSearchResultsDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The queries over a wide set: nothing typed first.
const std::vector<BenchQuery>& Queries() {
  static const std::vector<BenchQuery> queries = {
      {"nothing typed (every document)", true, {}, "^([^;]*;){42}"},
      WideQueries()[1],
  };
  return queries;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMB(const char* name) {
  std::ifstream status("/proc/self/status");
  const std::string wanted = std::string(name) + ":";
  for (std::string key; status >> key;) {
    double kilobytes = 0;
    if (key == wanted && status >> kilobytes) return kilobytes * 1024 / 1e6;
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// Drops the peak resident size to the present one, so that VmHWM tells the peak from here on.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The text column the sort runs measure, and its place among the index line's fields (1-based, as
// cut counts): thirteen fields before the values.
constexpr const char16_t* kSortField = u"Subject";
constexpr int kSortFieldIndex = 13;
constexpr int kSortCutField = 13 + kSortFieldIndex + 1;

// One run in this process: prints "seconds-from-OK growth-MB hits rows".
int RunOnce(const std::string& mode, const std::string& folder, size_t queryIndex, int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, CString::FromUtf8(folder));
  if (!plant.Load() || plant.GetBatchCount() == 0 || queryIndex >= Queries().size()) return 1;
  // The new-search dialog is up when OK is pressed, as in the program, whose windows and fonts are
  // made by then: OK closes it. The query is
  // then set as its OK sets it.
  CNewSearchDialog newSearch(&plant);
  if (!newSearch.Create(u"IDD_NEWSEARCH_DLG")) return 1;
  newSearch.ShowWindow(SW_SHOW);
  newSearch.UpdateWindow();
  QApplication::processEvents();

  const BenchQuery& query = Queries()[queryIndex];
  plant.ClearQuery();
  plant.SetDocumentPattern(u"*");
  CString field;
  int sortColumn = -1;
  for (int i = 0; i < plant.GetBatch(0)->GetFieldCount(); ++i) {
    plant.GetBatch(0)->GetFieldName(i, field);
    if (field == kSortField) sortColumn = 2 + i;
    const auto typed = std::find_if(query.pairs.begin(), query.pairs.end(), [&field](const auto& pair) { return field == pair.first; });
    plant.AddQueryPair(field, typed == query.pairs.end() ? u"*" : typed->second);
  }
  plant.SetBatchSelection(0, u"All");
  CSearchResultsDlg dialog;
  dialog.SetPlant(&plant);
  CString sortItem;
  BOOL ascending = TRUE;
  dialog.SetSortState(&sortItem, &ascending);

  ResetPeak();
  const double atOk = StatusMB("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  newSearch.DestroyWindow();
  int searched = 0, hits = 0, rows = 0;
  plant.Search(searched, hits);
  if (mode == "listed" || mode == "sorted") {
    if (!dialog.ShowResults(nullptr)) return 1;
    dialog.UpdateWindow();
    QApplication::processEvents();
    rows = dialog.GetList().GetItemCount();
  }
  double seconds = Seconds(start);
  double growth = StatusMB("VmHWM") - atOk;
  if (mode == "sorted") {
    if (sortColumn < 0) return 1;
    ResetPeak();
    const double beforeSort = StatusMB("VmRSS");
    const auto click = std::chrono::steady_clock::now();
    if (!dialog.GetList().SortByColumn(sortColumn, TRUE)) return 1;
    dialog.UpdateWindow();
    QApplication::processEvents();
    seconds = Seconds(click);
    growth = StatusMB("VmHWM") - beforeSort;
  }
  std::printf("%.6f %.1f %d %d\n", seconds, growth, hits, rows);
  std::fflush(stdout);
  // The process ends without taking its stores apart, as a timed process need not.
  std::_Exit(0);
}

struct RunFigures {
  std::vector<double> fromOk, wall, cpu, growth;
  int hits { 0 };
  int rows { 0 };
};

bool RunChild(const std::string& self, const std::string& mode, const std::string& folder, size_t query, RunFigures& figures) {
  std::string output;
  const ProcessCost cost = RunProcess("'" + self + "' --run " + mode + " '" + folder + "' " + std::to_string(query), output);
  double seconds = 0, growth = 0;
  if (cost.wall < 0 || std::sscanf(output.c_str(), "%lf %lf %d %d", &seconds, &growth, &figures.hits, &figures.rows) != 4) {
    std::fprintf(stderr, "qv_results_bench: a %s run over %s failed\n", mode.c_str(), folder.c_str());
    return false;
  }
  figures.fromOk.push_back(seconds);
  figures.wall.push_back(cost.wall);
  figures.cpu.push_back(cost.cpu);
  figures.growth.push_back(growth);
  return true;
}

// Every document listed, then sorted by the text column, against cut | sort -f on that column.
void MeasureSort(const std::string& self, const std::string& folder, const IndexFiles& files, int runs, const RunFigures& listed) {
  RunFigures sorted;
  std::vector<double> bytes, german;
  std::string output;
  const bool hasGerman = RunProcess("locale -a | grep -qi '^de_DE.utf-\\?8$'", output).wall >= 0;
  const std::string cut = "cut -d';' -f" + std::to_string(kSortCutField) + files.arguments;
  for (int run = 0; run < runs; ++run) {
    if (!RunChild(self, "sorted", folder, 0, sorted)) return;
    bytes.push_back(RunProcess(cut + " | LC_ALL=C sort -f > /dev/null", output).wall);
    if (hasGerman) german.push_back(RunProcess(cut + " | LC_ALL=de_DE.UTF-8 sort -f > /dev/null", output).wall);
  }
  const double rows = std::max(1, sorted.rows);
  std::printf("    sort of the %d rows by \"Subject\": %6.0f ms, the viewer grows by %.0f MB while sorting (%.0f bytes a row; "
              "listing them grew it by %.0f bytes a row)\n",
              sorted.rows, Median(sorted.fromOk) * 1e3, Median(sorted.growth), Median(sorted.growth) * 1e6 / rows,
              Median(listed.growth) * 1e6 / rows);
  std::printf("    cut | LC_ALL=C sort -f: %6.0f ms   sort / that: %.2f  (target: 1.2 or less)\n", Median(bytes) * 1e3,
              Median(sorted.fromOk) / Median(bytes));
  if (hasGerman)
    std::printf("    cut | LC_ALL=de_DE.UTF-8 sort -f: %6.0f ms   sort / that: %.2f\n", Median(german) * 1e3,
                Median(sorted.fromOk) / Median(german));
}

bool Measure(const std::string& self, const std::string& folder, int runs) {
  const IndexFiles files = FindIndexFiles(folder);
  if (files.arguments.empty()) {
    std::fprintf(stderr, "qv_results_bench: no published batches in %s\n", folder.c_str());
    return false;
  }
  std::string output;
  RunProcess("cat" + files.arguments + " > /dev/null", output);  // warms the file cache
  const double indexMB = static_cast<double>(files.bytes) / 1e6;
  std::printf("set %s: index files %.1f MB\n", folder.c_str(), indexMB);
  for (size_t q = 0; q < Queries().size(); ++q) {
    const BenchQuery& query = Queries()[q];
    RunFigures alone, listed;
    std::vector<double> grep, grepCpu;
    long long grepHits = -1;
    for (int run = 0; run < runs; ++run) {
      if (!RunChild(self, "search", folder, q, alone) || !RunChild(self, "listed", folder, q, listed)) return false;
      const ProcessCost cost = RunProcess("LC_ALL=C grep -ciE '" + query.grep + "'" + files.arguments, output);
      grep.push_back(cost.wall);
      grepCpu.push_back(cost.cpu);
      grepHits = SumOfCounts(output);
    }
    std::printf("  query %s: %d hits, %d rows listed (grep counts %lld)\n", query.name, listed.hits, listed.rows, grepHits);
    std::printf("    %-22s %9s %9s %9s %9s %9s\n", "", "OK to end", "process", "processor", "grows by", "/ index");
    const auto line = [indexMB](const char* what, const RunFigures& f) {
      std::printf("    %-22s %6.0f ms %6.0f ms %6.0f ms %6.0f MB %8.2fx\n", what, Median(f.fromOk) * 1e3, Median(f.wall) * 1e3,
                  Median(f.cpu) * 1e3, Median(f.growth), Median(f.growth) / indexMB);
    };
    line("search alone", alone);
    line("search, rows listed", listed);
    std::printf("    %-22s %9s %6.0f ms %6.0f ms\n", "grep, the same fields", "", Median(grep) * 1e3, Median(grepCpu) * 1e3);
    std::printf("    listed / search alone: %.2f from OK, %.2f whole process  (target: 1.5 or less; growth 1.5x the index or less)\n",
                Median(listed.fromOk) / Median(alone.fromOk), Median(listed.wall) / Median(alone.wall));
    if (q == 0) MeasureSort(self, folder, files, runs, listed);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--run") return RunOnce(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10), argc, argv);
  int runs = 5;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else folders.push_back(argv[i]);
  }
  if (folders.empty()) {
    std::fprintf(stderr, "usage: qv_results_bench [--runs N] WIDE_FOLDER...\n");
    return 2;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::printf("machine load before: %s\n", MachineLoad().c_str());
  bool ok = true;
  for (const std::string& folder : folders) ok = Measure(self, folder, runs) && ok;
  std::printf("machine load after:  %s\n", MachineLoad().c_str());
  return ok ? 0 : 1;
}
