// Grey A4 pages at 150 dpi from SANE's test device through the virtual scanner, from Start() to
// the last page's hook, one page from the flatbed and ten from the feeder, against scanimage
// scanning the same pages with the same settings (the whole process, as a user would run it).
// Medians of five runs, printed as ratios; the target is 1.5 x scanimage or less.

#include "bench/BenchTiming.h"
#include "devices/scanner/CQVVirtualScanner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 5;
using Clock = std::chrono::steady_clock;

// Notes when the last page expected has arrived.
class TimedScanner : public CQVVirtualScanner {
public:
  ~TimedScanner() override { UnloadSourceManager(); }
  std::atomic<int> pages { 0 };
  Clock::time_point last {};
  int expected { 1 };

  int Buffer_OnData(void* data, unsigned long, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    std::free(data);
    delete info;
    if (pages + 1 == expected) last = Clock::now();
    ++pages;
    return 0;
  }
};

// One SANE configuration with only the test backend, written once for the process and scanimage.
std::string Configure(const std::string& source) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/qv-scan-bench-XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "");
  }();
  std::ofstream(folder + "/dll.conf") << "test\n";
  std::ofstream(folder + "/test.conf") << "mode Gray\ndepth 8\nresolution 150\ngeometry_max 297.0\nbr_x 210.0\nbr_y 297.0\n"
                                       << "test-picture \"Color pattern\"\nscan-source \"" << source << "\"\n";
  setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
  return folder;
}

double Ours(int pages) {
  std::vector<double> times;
  TimedScanner scanner;
  scanner.expected = pages;
  for (int run = 0; run <= kRuns; ++run) {  // the first run starts the scan thread and is not counted
    scanner.pages = 0;
    const auto start = Clock::now();
    if (!scanner.Start(CQVVirtualScanner::kStyleBuffer, -1)) return -1;
    while (scanner.pages < pages) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (run > 0) times.push_back(std::chrono::duration<double>(scanner.last - start).count());
    while (scanner.IsScanning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Median(times);
}

double Scanimage(const std::string& folder, int pages) {
  const std::string command =
      pages == 1 ? "scanimage -d test:0 --format=pnm > '" + folder + "/page.pnm' 2>/dev/null"
                 : "scanimage -d test:0 --format=pnm --batch='" + folder + "/page%d.pnm' --batch-count=" +
                       std::to_string(pages) + " >/dev/null 2>&1";
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return Median(times);
}

}  // namespace

int main() {
  const struct {
    const char* what;
    const char* source;
    int pages;
  } runs[] = {{"one page (flatbed)", "Flatbed", 1}, {"ten pages (feeder)", "Automatic Document Feeder", 10}};
  std::string folder;
  for (const auto& run : runs) {
    folder = Configure(run.source);
    const double peer = Scanimage(folder, run.pages);
    const double ours = Ours(run.pages);
    std::printf("%-20s scanimage %7.3f s  virtual scanner %7.3f s  %5.2f x scanimage\n", run.what, peer, ours,
                peer > 0 && ours >= 0 ? ours / peer : -1.0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
