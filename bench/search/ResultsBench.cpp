// From starting a search to its results listed: how much the results dialog adds to the search.
//
//   qv_results_bench [--runs N] FOLDER [HELD_OUT_FOLDER [WIDE_FOLDER]]
//
// FOLDER holds batch roots (the large sample set); HELD_OUT_FOLDER a set made the same way from
// another seed; WIDE_FOLDER the wide set of thirty fields (qv_batchgen --set wide). Over each set
// its narrow and broad queries (SearchQueries.h), each timed in one process:
//   - the search alone (every index read afresh, as the viewer does);
//   - the search and the results dialog filled: rows made, sorted by the batch column, the
//     window painted. The query is the one the new-search dialog makes: every field of the
//     batches, "*" where nothing was typed, so that each row holds a value for every field. The
//     list of the search before is emptied first, untimed, as the search command does before it
//     asks for the query;
// taking turns with a case-insensitive grep over the same index files anchored to the same fields.
// The viewer's figures leave out what a fresh process adds (starting the program, opening the
// batches, the first read's memory): the search bench has those. grep is a whole process. Wall
// time and processor time (every thread of the search; grep and its shell) are medians of N (5)
// runs. Target: the results shown within twice the time of the search alone.

#include "bench/BenchTiming.h"
#include "bench/search/SearchQueries.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/search/CSearchResultsDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>


namespace {

// Processor seconds of this process, all its threads.
double ProcessorSeconds() {
  timespec now {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The queries over one set, taking turns with grep; false when the dialog cannot be shown.
bool Measure(const std::string& set, const std::string& folder, const std::vector<BenchQuery>& queries, int runs) {
  const IndexFiles files = FindIndexFiles(folder);
  if (files.arguments.empty()) {
    std::fprintf(stderr, "qv_results_bench: no published batches in %s\n", folder.c_str());
    return false;
  }
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, CString::FromUtf8(folder));
  if (!plant.Load()) return false;
  CSearchResultsDlg dialog;
  dialog.SetPlant(&plant);
  CString sortItem;
  BOOL ascending = TRUE;
  dialog.SetSortState(&sortItem, &ascending);

  for (const BenchQuery& query : queries) {
    plant.ClearQuery();
    plant.SetDocumentPattern(u"*");
    // As the new-search dialog asks: every field of the batches, "*" where nothing was typed, so
    // that the list shows a column for each.
    CString field;
    for (int i = 0; i < plant.GetBatch(0)->GetFieldCount(); ++i) {
      plant.GetBatch(0)->GetFieldName(i, field);
      const auto typed = std::find_if(query.pairs.begin(), query.pairs.end(), [&field](const auto& pair) { return field == pair.first; });
      plant.AddQueryPair(field, typed == query.pairs.end() ? u"*" : typed->second);
    }
    plant.SetBatchSelection(0, u"All");
    int searched = 0, hits = 0;
    plant.Search(searched, hits);  // warms the file cache
    std::vector<double> alone, aloneCpu, shown, shownCpu, grep, grepCpu;
    long long grepHits = -1;
    std::string output;
    for (int run = 0; run < runs; ++run) {
      auto start = std::chrono::steady_clock::now();
      double cpu = ProcessorSeconds();
      plant.Search(searched, hits);
      alone.push_back(Seconds(start));
      aloneCpu.push_back(ProcessorSeconds() - cpu);

      if (dialog.GetSafeHwnd()) dialog.ClearList();
      start = std::chrono::steady_clock::now();
      cpu = ProcessorSeconds();
      plant.Search(searched, hits);
      if (!dialog.ShowResults(nullptr)) {
        std::fprintf(stderr, "qv_results_bench: the results dialog cannot be shown\n");
        return false;
      }
      dialog.UpdateWindow();
      QApplication::processEvents();
      shown.push_back(Seconds(start));
      shownCpu.push_back(ProcessorSeconds() - cpu);

      const ProcessCost cost = RunProcess("LC_ALL=C grep -ciE '" + query.grep + "'" + files.arguments, output);
      grep.push_back(cost.wall);
      grepCpu.push_back(cost.cpu);
      grepHits = SumOfCounts(output);
    }
    const double searchMedian = Median(alone), shownMedian = Median(shown);
    std::printf("%s set, %s query %s: %d hits in %d batches, %d rows listed (grep counts %lld)\n", set.c_str(), query.broad ? "broad" : "narrow", query.name, hits,
                searched, dialog.GetList().GetItemCount(), grepHits);
    std::printf("  search alone:          %8.1f ms wall, %8.1f ms processor  (in one process)\n", searchMedian * 1e3,
                Median(aloneCpu) * 1e3);
    std::printf("  search, results shown: %8.1f ms wall, %8.1f ms processor  (in one process)\n", shownMedian * 1e3,
                Median(shownCpu) * 1e3);
    std::printf("  grep, the same fields: %8.1f ms wall, %8.1f ms processor  (whole process)\n", Median(grep) * 1e3,
                Median(grepCpu) * 1e3);
    std::printf("  shown / search alone:  %8.2f  (target: 2 or less)\n", shownMedian / searchMedian);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> folders;
  if (!ReadSetArguments(argc, argv, "qv_results_bench", runs, folders)) return 2;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::printf("machine load before: %s\n", MachineLoad().c_str());
  bool ok = Measure("own", folders[0], SixFieldQueries(), runs);
  if (folders.size() > 1) ok = Measure("held-out", folders[1], SixFieldQueries(), runs) && ok;
  if (folders.size() > 2) ok = Measure("wide held-out", folders[2], WideQueries(), runs) && ok;
  std::printf("machine load after:  %s\n", MachineLoad().c_str());
  return ok ? 0 : 1;
}
