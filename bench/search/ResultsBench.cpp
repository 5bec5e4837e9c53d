// From the new-search dialog's OK to the results listed, each run a whole process of its own: how
// much listing the hits adds to the search, in time and in memory.
//
//   qv_results_bench [--runs N] [--settle SECONDS] [--sort-field NAME] [--query FIELD=VALUE]... FOLDER...
//
// Each FOLDER is a set of published batches of any size and shape the peers can read as the viewer
// does (SearchQueries.h: UTF-8 with or without a byte-order mark, any field names, quoted or not):
// the bench target passes held-out wide sets (qv_batchgen --set wide) of 120,000 and 1,000,000
// lines, and one of another shape (--set wide-de: German field names, a byte-order mark, tabs).
// Every field the bench names is looked up in each batch's header. Over each set two queries, each
// as the new-search dialog makes it (every field of the batches, "*" where nothing was typed):
// nothing typed, which lists every document, and a broad one: "Summary = *ung*" (SearchQueries.h)
// unless --query names its fields and values (repeated for more than one field). A query or a sort
// column naming a field a set lacks is left out there with a message, the rest is measured. Per
// query, taking turns, on all processors and held to one:
//   - the search alone: a fresh process opens the batches, then times the search from OK on, as
//     the program runs it (the reading on the search's worker, with its progress dialog);
//   - the search and the results listed: the same, then the results dialog made and filled (rows
//     made, sorted by the batch column, the window painted);
//   - a case-insensitive grep over the same index files anchored to the same fields, which must
//     count the documents listed.
// For the two viewer processes: the time from OK to the end, the whole process's wall and processor
// time, and how much the process grew from OK on (its peak resident size less its size at OK),
// beside the index files' size. The listing's own time is timed inside the listed run, from the
// search's end to the rows on the screen, and is printed against that run's search (from OK to the
// search's end, in the same process and so under the same load) and against the whole process of
// the search alone run beside it. Every process runs in the C locale.
//
// The viewer's processes run as the program does: on the X display (ninja bench_results runs the
// bench on a virtual display of its own) under a window manager (openbox is started when the
// display has none), so that the results window is mapped by the manager and drawn as a user sees
// it. A window counts as drawn once it was painted while on the screen and the X server has taken
// what was painted (a round trip to it after the paint's flush), not after one round of events.
// Each figure is the median of N (7) runs with the least and the most beside it; a ratio is the
// median of the runs' own ratios, with theirs. The machine's load is printed before and after: on a
// loaded machine wall times spread widely, and processor times are the steadier figures. With
// --settle, every timed process, ours and the peers' alike, starts that long after the last one
// ended, as a user's search comes a while after the last: on a virtual machine the memory a
// process gave back goes back to the host within seconds, and the next process to take it pays for
// it afresh, which runs taking turns at once do not meet. Targets: listing every document adds at
// most half the search's own time, on one processor as on all, and the viewer grows by at most 1.5
// times the index files' size.
//
// With every document listed, a sort by a text column (--sort-field, "Subject" by default: in the
// wide sets a distinct free text of 20 to 60 letters a row in several languages), taking turns with
// that column cut from the index files and sorted by sort -f, both sides in the same locale: the C
// locale (sort's byte order; the viewer's common Unicode order) and German (de_DE.UTF-8, when that
// locale is installed). The viewer's figure is the sort's time from the click to the rows in order
// and painted, and how much the viewer grew while sorting, a row; sort's is the whole pipeline's.
// Target: the sort within 1.2 times cut | sort -f.
//
// Internally a run is `qv_results_bench --run search|listed|sorted FOLDER SORT_FIELD [FIELD=VALUE]...`
// (nothing typed without values), which prints its figures (for "sorted": the sort's own seconds
// and growth).

#include "bench/BenchTiming.h"
#include "bench/search/SearchQueries.h"
#include "foundation/util/CDPXStringList.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/search/CNewSearchDialog.h"
#include "viewer/search/CSearchReadRunner.h"
#include "viewer/search/CSearchResultsDlg.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <set>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// "FIELD=VALUE", cut at its first "=", into `pairs`; false when it has none or no field.
bool AddQueryPair(const std::string& text, QueryPairs& pairs) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  pairs.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  return true;
}

// A query as the bench names it: "nothing typed (every document)" or "A = a*, B = ?b".
std::string QueryName(const QueryPairs& pairs) {
  if (pairs.empty()) return "nothing typed (every document)";
  std::string name;
  for (const auto& [field, value] : pairs) name += (name.empty() ? "" : ", ") + field + " = " + value;
  return name;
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

// Notes the windows that painted while they were on the screen.
class PaintWatch : public QObject {
public:
  PaintWatch() { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
    QWidget* top = static_cast<QWidget*>(object)->window();
    if (top->windowHandle() && top->windowHandle()->isExposed()) painted.insert(top);
    return false;
  }
  std::set<QWidget*> painted;
};

// The toolkit's window of a shown top-level window of ours, by its title; null while there is none.
QWidget* ShownWindow(CWnd& window) {
  CString title;
  window.GetWindowText(title);
  const QString wanted = QString::fromStdString(title.ToUtf8());
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle() == wanted) return top;
  return nullptr;
}

// Runs the events until the window has painted on the screen since `watch` was last cleared, then
// waits for the X server to take what was painted: the paint's flush goes out with it, so a round
// trip on the same connection ends once the server has drawn it. FALSE after a minute without.
bool WaitUntilDrawn(PaintWatch& watch, CWnd& window) {
  QTimer awake;  // the wait ends also when no event comes
  awake.start(10);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    QWidget* top = ShownWindow(window);
    if (top && watch.painted.count(top)) break;
    if (Seconds(start) > 60) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
  return true;
}

// One run in this process: prints "seconds-from-OK growth-MB hits rows listing-seconds" (the
// listing's own part of the seconds from OK; 0 for the search alone). Fails (3) on a field the
// batches lack.
int RunOnce(const std::string& mode, const std::string& folder, const std::string& sortField, const QueryPairs& typed, int argc,
            char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The toolkit's notes (no runtime folder) would only mix with the figures; the bench's own
  // messages go to standard error as they are.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QApplication app(argc, argv);
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, CString::FromUtf8(folder));
  if (!plant.Load() || plant.GetBatchCount() == 0) return 1;
  // The new-search dialog is up when OK is pressed, as in the program, whose windows and fonts are
  // made by then: OK closes it. The query is then set as its OK sets it: every field of the
  // batches, each once.
  PaintWatch watch;
  CNewSearchDialog newSearch(&plant);
  if (!newSearch.Create(u"IDD_NEWSEARCH_DLG")) return 1;
  newSearch.ShowWindow(SW_SHOW);
  newSearch.UpdateWindow();
  if (!WaitUntilDrawn(watch, newSearch)) return 4;

  CDPXStringList names;
  plant.GetFieldNames(0, nullptr, names);
  for (const auto& [field, value] : typed) {
    if (names.Find(CString::FromUtf8(field))) continue;
    std::fprintf(stderr, "qv_results_bench: no batch in %s has the field \"%s\"\n", folder.c_str(), field.c_str());
    return 3;
  }
  plant.ClearQuery();
  plant.SetDocumentPattern(u"*");
  CString name;
  for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, name);) {
    const auto value = std::find_if(typed.begin(), typed.end(), [&name](const auto& pair) { return name.ToUtf8() == pair.first; });
    plant.AddQueryPair(name, value == typed.end() ? CString(u"*") : CString::FromUtf8(value->second));
  }
  plant.SetBatchSelection(0, u"All");
  CSearchResultsDlg dialog;
  dialog.SetPlant(&plant);
  CString sortItem;
  BOOL ascending = TRUE;
  dialog.SetSortState(&sortItem, &ascending);
  // The program reads on the search's worker, behind its progress dialog; so does the search alone,
  // which is the same search without the results.
  CSearchReadRunner runner(nullptr);
  plant.SetReadRunner(&runner);

  ResetPeak();
  const double atOk = StatusMB("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  newSearch.DestroyWindow();
  int searched = 0, hits = 0, rows = 0;
  plant.Search(searched, hits);
  plant.SetReadRunner(nullptr);
  double listing = 0;
  if (mode == "listed" || mode == "sorted") {
    const auto searchEnd = std::chrono::steady_clock::now();
    watch.painted.clear();
    if (!dialog.ShowResults(nullptr)) return 1;
    dialog.UpdateWindow();
    if (!WaitUntilDrawn(watch, dialog)) return 4;
    rows = dialog.GetList().GetItemCount();
    listing = Seconds(searchEnd);
  }
  double seconds = Seconds(start);
  double growth = StatusMB("VmHWM") - atOk;
  if (mode == "sorted") {
    int sortColumn = -1;
    for (int column = 2; column < dialog.GetList().GetColumnInfoCount() && sortColumn < 0; ++column)
      if (dialog.GetList().GetColumnInfo(column)->m_strTitle.ToUtf8() == sortField) sortColumn = column;
    if (sortColumn < 0) {
      std::fprintf(stderr, "qv_results_bench: the results have no column \"%s\"\n", sortField.c_str());
      return 3;
    }
    ResetPeak();
    const double beforeSort = StatusMB("VmRSS");
    const auto click = std::chrono::steady_clock::now();
    watch.painted.clear();
    if (!dialog.GetList().SortByColumn(sortColumn, TRUE)) return 1;
    dialog.UpdateWindow();
    if (!WaitUntilDrawn(watch, dialog)) return 4;
    seconds = Seconds(click);
    growth = StatusMB("VmHWM") - beforeSort;
  }
  // The figures go to the bench in its own notation, whatever the locale of the run.
  std::setlocale(LC_NUMERIC, "C");
  std::printf("%.6f %.1f %d %d %.6f\n", seconds, growth, hits, rows, listing);
  std::fflush(stdout);
  // The process ends without taking its stores apart, as a timed process need not.
  std::_Exit(0);
}

// ---- figures ----------------------------------------------------------------------------------

double Least(const std::vector<double>& values) { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
double Most(const std::vector<double>& values) { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }

// "402 ms (380-450)": the median of seconds, the least and the most.
std::string Milliseconds(const std::vector<double>& seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.0f ms (%.0f-%.0f)", Median(seconds) * 1e3, Least(seconds) * 1e3, Most(seconds) * 1e3);
  return text;
}

std::string Ratio(const std::vector<double>& ratios) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(ratios), Least(ratios), Most(ratios));
  return text;
}

// The runs' own ratios, run by run.
std::vector<double> Ratios(const std::vector<double>& over, const std::vector<double>& under) {
  std::vector<double> ratios;
  for (size_t i = 0; i < over.size() && i < under.size(); ++i) ratios.push_back(under[i] > 0 ? over[i] / under[i] : 0);
  return ratios;
}

struct RunFigures {
  std::vector<double> fromOk, wall, cpu, growth, listing;
  int hits { -1 };
  int rows { -1 };
};

// ---- the runs ---------------------------------------------------------------------------------

struct Bench {
  std::string self;
  std::string sortField;
  QueryPairs broad;      // the broad query's fields and values
  int runs { 7 };
  int processor { -1 };  // the one the runs held to one processor take
  int settle { 0 };      // seconds each timed process waits first

  // The queries over a set: nothing typed first.
  std::vector<QueryPairs> Queries() const { return {{}, broad}; }
};

// A timed process, ours or a peer's, starts the same while after the last one ended.
ProcessCost RunTimed(const Bench& bench, const std::string& command, std::string& output, int processor = -1) {
  if (bench.settle > 0) std::this_thread::sleep_for(std::chrono::seconds(bench.settle));
  return RunProcess(command, output, processor);
}

bool RunChild(const Bench& bench, const char* locale, const std::string& mode, const std::string& folder, const QueryPairs& query,
              int processor, RunFigures& figures) {
  std::string output;
  std::string command = std::string("LC_ALL=") + locale + " " + BenchQuoted(bench.self) + " --run " + mode + " " +
                        BenchQuoted(folder) + " " + BenchQuoted(bench.sortField);
  for (const auto& [field, value] : query) command += " " + BenchQuoted(field + "=" + value);
  const ProcessCost cost = RunTimed(bench, command, output, processor);
  double seconds = 0, growth = 0, listing = 0;
  if (cost.wall < 0 || std::sscanf(output.c_str(), "%lf %lf %d %d %lf", &seconds, &growth, &figures.hits, &figures.rows, &listing) != 5) {
    std::fprintf(stderr, "qv_results_bench: a run failed: %s\n", command.c_str());
    return false;
  }
  figures.fromOk.push_back(seconds);
  figures.listing.push_back(listing);
  figures.wall.push_back(cost.wall);
  figures.cpu.push_back(cost.cpu);
  figures.growth.push_back(growth);
  return true;
}

// The column cut from every index file by its place in that file's header, as one command.
std::string CutCommand(const BenchSet& set, const std::string& field) {
  std::map<std::pair<int, char>, std::string> groups;  // place and delimiter -> files
  for (const BenchBatch& batch : set.batches) groups[{batch.Place(field), batch.delimiter}] += " " + BenchQuoted(batch.index);
  std::string command = "{";
  for (const auto& [cut, files] : groups)
    command += " cut -d" + BenchQuoted(std::string(1, cut.second)) + " -f" + std::to_string(cut.first + 1) + files + ";";
  return command + " }";
}

// Every document listed, then sorted by the text column, against cut | sort -f on that column, both
// sides in the same locale.
bool MeasureSort(const Bench& bench, const BenchSet& set) {
  std::string output;
  const bool hasGerman = RunProcess("locale -a | grep -qi '^de_DE.utf-\\?8$'", output).wall >= 0;
  std::vector<const char*> locales = {"C"};
  if (hasGerman) locales.push_back("de_DE.UTF-8");
  const std::string cut = CutCommand(set, bench.sortField);
  for (const char* locale : locales) {
    RunFigures sorted;
    std::vector<double> peer;
    for (int run = 0; run < bench.runs; ++run) {
      const auto sortRun = [&] { return RunChild(bench, locale, "sorted", set.folder, {}, -1, sorted); };
      const auto peerRun = [&] {
        const ProcessCost cost = RunTimed(bench, cut + " | LC_ALL=" + locale + " sort -f > /dev/null", output);
        peer.push_back(cost.wall);
        return cost.wall >= 0;
      };
      if (!(run % 2 ? peerRun() && sortRun() : sortRun() && peerRun())) return false;
    }
    const double rows = std::max(1, sorted.rows);
    std::printf("    sort of the %d rows by \"%s\" in LC_ALL=%s: %s, the viewer grows by %.0f MB while sorting (%.0f bytes a row)\n",
                sorted.rows, bench.sortField.c_str(), locale, Milliseconds(sorted.fromOk).c_str(), Median(sorted.growth),
                Median(sorted.growth) * 1e6 / rows);
    std::printf("      cut | LC_ALL=%s sort -f: %s   sort / that: %s  (target: 1.2 or less)\n", locale, Milliseconds(peer).c_str(),
                Ratio(Ratios(sorted.fromOk, peer)).c_str());
  }
  return true;
}

// One query over the set on all processors (processor -1) or on one, taking turns.
bool MeasureQuery(const Bench& bench, const BenchSet& set, const QueryPairs& query, const std::string& grep, int processor) {
  RunFigures alone, listed;
  std::vector<double> grepWall, grepCpu;
  long long grepHits = -1;
  std::string output;
  for (int run = 0; run < bench.runs; ++run) {
    // Who goes first changes from run to run.
    const auto ours = [&] {
      return run % 2 ? RunChild(bench, "C", "listed", set.folder, query, processor, listed) &&
                           RunChild(bench, "C", "search", set.folder, query, processor, alone)
                     : RunChild(bench, "C", "search", set.folder, query, processor, alone) &&
                           RunChild(bench, "C", "listed", set.folder, query, processor, listed);
    };
    if (!ours()) return false;
    const ProcessCost cost = RunTimed(bench, grep, output, processor);
    if (cost.wall < 0) {
      std::fprintf(stderr, "qv_results_bench: grep failed: %s\n", grep.c_str());
      return false;
    }
    grepWall.push_back(cost.wall);
    grepCpu.push_back(cost.cpu);
    grepHits = BenchSumOfCounts(output);
  }
  const double indexMB = static_cast<double>(set.bytes) / 1e6;
  const bool same = listed.rows == listed.hits && grepHits == listed.hits && alone.hits == listed.hits;
  std::printf("    %s: %d hits, %d rows listed, grep counts %lld%s\n",
              processor < 0 ? "on all processors" : ("on processor " + std::to_string(processor) + " alone").c_str(), listed.hits,
              listed.rows, grepHits, same ? " (the same)" : " (NOT the same)");
  std::printf("      %-20s %-20s %-20s %-20s %s\n", "", "OK to end", "whole process", "processor", "grows by");
  const auto line = [indexMB](const char* what, const RunFigures& f) {
    std::printf("      %-20s %-20s %-20s %-20s %4.0f MB, %.2fx the index\n", what, Milliseconds(f.fromOk).c_str(),
                Milliseconds(f.wall).c_str(), Milliseconds(f.cpu).c_str(), Median(f.growth), Median(f.growth) / indexMB);
  };
  line("search alone", alone);
  line("search, rows listed", listed);
  std::printf("      %-20s %-20s %-20s %s\n", "grep, same fields", "", Milliseconds(grepWall).c_str(), Milliseconds(grepCpu).c_str());
  std::printf("      listed / search alone: %s from OK, %s whole process, %s processor\n", Ratio(Ratios(listed.fromOk, alone.fromOk)).c_str(),
              Ratio(Ratios(listed.wall, alone.wall)).c_str(), Ratio(Ratios(listed.cpu, alone.cpu)).c_str());
  // The listing against the search of its own run, and against the whole search alone run beside it.
  std::vector<double> search;
  for (size_t i = 0; i < listed.fromOk.size(); ++i) search.push_back(listed.fromOk[i] - listed.listing[i]);
  std::printf("      the listing takes %s after a search of %s: %s of that search (target: 0.50 or less), %s of the search "
              "alone's whole process\n",
              Milliseconds(listed.listing).c_str(), Milliseconds(search).c_str(), Ratio(Ratios(listed.listing, search)).c_str(),
              Ratio(Ratios(listed.listing, alone.wall)).c_str());
  return same;
}

bool Measure(const Bench& bench, const std::string& folder) {
  BenchSet set;
  std::string error;
  if (!ReadBenchSet(folder, set, error)) {
    std::fprintf(stderr, "qv_results_bench: %s\n", error.c_str());
    return false;
  }
  std::string output;
  for (const BenchBatch& batch : set.batches) RunProcess("cat " + BenchQuoted(batch.index) + " > /dev/null", output);  // warms the file cache
  std::printf("set %s: %zu batches, index files %.1f MB\n", folder.c_str(), set.batches.size(), static_cast<double>(set.bytes) / 1e6);
  bool ok = true;
  for (const QueryPairs& query : bench.Queries()) {
    const std::string name = QueryName(query);
    std::string grep;
    if (!BenchGrepCommand(set, BenchQuery {name.c_str(), !query.empty(), query}, grep, error)) {
      std::printf("  query %s: left out, as %s (--query FIELD=VALUE names another)\n", name.c_str(), error.c_str());
      continue;
    }
    std::printf("  query %s; medians of %d runs (least-most)\n", name.c_str(), bench.runs);
    for (const int processor : {-1, bench.processor}) ok = MeasureQuery(bench, set, query, grep, processor) && ok;
    if (!query.empty()) continue;
    const auto lacking = std::find_if(set.batches.begin(), set.batches.end(), [&bench](const BenchBatch& batch) { return batch.Place(bench.sortField) < 0; });
    if (lacking == set.batches.end()) ok = MeasureSort(bench, set) && ok;
    else std::printf("    sort by \"%s\": left out, as %s has no such field (--sort-field names another)\n", bench.sortField.c_str(), lacking->index.c_str());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--run") {
    QueryPairs typed;
    for (int i = 5; i < argc; ++i)
      if (!AddQueryPair(argv[i], typed)) return 2;
    return RunOnce(argv[2], argv[3], argv[4], typed, argc, argv);
  }
  Bench bench;
  bench.sortField = "Subject";
  std::vector<std::string> folders;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) bench.runs = std::max(1, std::atoi(argv[++i]));
    else if (argument == "--settle" && i + 1 < argc) bench.settle = std::max(0, std::atoi(argv[++i]));
    else if (argument == "--sort-field" && i + 1 < argc) bench.sortField = argv[++i];
    else if (argument == "--query" && i + 1 < argc) usage = !AddQueryPair(argv[++i], bench.broad) || usage;
    else folders.push_back(argument);
  }
  if (folders.empty() || usage) {
    std::fprintf(stderr, "usage: qv_results_bench [--runs N] [--settle SECONDS] [--sort-field NAME] [--query FIELD=VALUE]... FOLDER...\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "qv_results_bench: the viewer's runs need an X display (ninja bench_results runs it on Xvfb)\n");
    return 2;
  }
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("qv-results-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  const WindowManager manager(home.string());
  if (!WindowManager::OnDisplay()) {
    std::fprintf(stderr, "qv_results_bench: openbox did not start (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  if (bench.broad.empty()) bench.broad = WideQueries()[1].pairs;
  bench.self = std::filesystem::canonical("/proc/self/exe").string();
  bench.processor = LastProcessor();
  std::printf("machine load before: %s\n", MachineLoad().c_str());
  if (bench.settle > 0) std::printf("each timed process %d s after the last\n", bench.settle);
  bool ok = true;
  for (const std::string& folder : folders) ok = Measure(bench, folder) && ok;
  std::printf("machine load after:  %s\n", MachineLoad().c_str());
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return ok ? 0 : 1;
}
