// How the search dialogs grow with the index fields of a batch: one batch of 200 documents whose
// header names 200, 2,000 and 20,000 fields (20,000 is the most a batch may name), each document
// with a value for every field.
//
//   qv_fields_bench [RUNS [FIELDS...]]     other sizes than 200, 2,000 and 20,000 when given
//
// For each size, the median of RUNS (3) runs of:
//   - the new-search dialog: from DoModal to the dialog showing its rows (the store opened, a row
//     built per field), then OK with nothing typed, which puts a query pair per field into the
//     store;
//   - the results list: that query searched and the results dialog filled (a column per field, a
//     row per hit) and painted.
// The time per field and document shows whether the growth is linear: it stays about the same
// from one size to the next when it is.

#include "bench/BenchTiming.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/search/CNewSearchDialog.h"
#include "viewer/search/CSearchResultsDlg.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDocuments = 200;

// A batch of `fields` fields and kDocuments documents below `root`, each with its image folder.
void WriteBatch(const fs::path& root, int fields) {
  fs::create_directories(root / "DOC_CD/Database");
  std::ofstream header(root / "DOC_CD/Database/indexhdr.dat", std::ios::binary);
  header << "P\r\nFields " << fields << "\r\n3\r\n4\r\n5\r\n" << fields << "\r\n";
  for (int field = 0; field < fields; ++field) header << "Field " << field << "\r\n";
  std::ofstream index(root / "DOC_CD/Database/index.dat", std::ios::binary);
  for (int document = 0; document < kDocuments; ++document) {
    char number[16];
    std::snprintf(number, sizeof number, "%08d", 10000000 + document);
    fs::create_directories(root / "DOC_CD/DATA" / std::string(1, number[7]) / std::string(number + 5, 2));
    index << "001;1;" << number << ";B;D;0;0;0;0;0;0;1;0";
    for (int field = 0; field < fields; ++field) index << ";v" << document << '.' << field;
    index << "\r\n";
  }
}

struct Times {
  double shown { 0 }, ok { 0 }, results { 0 };
  int rows { 0 };
  int columns { 0 };
};

Times Measure(const fs::path& root) {
  Times times;
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openRoot, CString::FromUtf8(root.string()));
  CNewSearchDialog dialog(&plant);
  dialog.SetLastValues({}, u"", TRUE);
  auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point pressed;
  QTimer::singleShot(0, [&] {
    times.shown = Seconds(start);
    pressed = std::chrono::steady_clock::now();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  if (dialog.DoModal() != IDOK) {
    std::fprintf(stderr, "qv_fields_bench: the new-search dialog did not end with OK\n");
    std::exit(1);
  }
  times.ok = Seconds(pressed);

  CSearchResultsDlg results;
  results.SetPlant(&plant);
  CString sortItem;
  BOOL ascending = TRUE;
  results.SetSortState(&sortItem, &ascending);
  start = std::chrono::steady_clock::now();
  int searched = 0, hits = 0;
  plant.Search(searched, hits);
  if (!results.ShowResults(nullptr)) {
    std::fprintf(stderr, "qv_fields_bench: the results dialog cannot be shown\n");
    std::exit(1);
  }
  results.UpdateWindow();
  QApplication::processEvents();
  times.results = Seconds(start);
  times.rows = results.GetList().GetItemCount();
  times.columns = results.GetList().GetColumnInfoCount();
  results.DestroyWindow();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::error_code error;
  std::string folder = (fs::temp_directory_path(error) / "qv-fields-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;

  std::printf("one batch of %d documents; medians of %d runs\n", kDocuments, runs);
  std::printf("%8s  %12s  %10s  %10s  %14s  %12s  %16s\n", "fields", "dialog shown", "per field", "OK",
              "results listed", "rows x cols", "per field and row");
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {200, 2000, 20000};
  for (const int fields : sizes) {
    const fs::path root = fs::path(folder) / std::to_string(fields);
    WriteBatch(root, fields);
    std::vector<double> shown, ok, results;
    Times last;
    for (int run = 0; run < runs; ++run) {
      last = Measure(root);
      shown.push_back(last.shown);
      ok.push_back(last.ok);
      results.push_back(last.results);
    }
    const double cells = static_cast<double>(fields) * std::max(1, last.rows);
    std::printf("%8d  %9.1f ms  %7.1f us  %7.1f ms  %11.1f ms  %5d x %5d  %13.3f us\n", fields, Median(shown) * 1e3,
                Median(shown) * 1e6 / fields, Median(ok) * 1e3, Median(results) * 1e3, last.rows, last.columns,
                Median(results) * 1e6 / cells);
  }
  fs::remove_all(folder, error);
  return 0;
}
