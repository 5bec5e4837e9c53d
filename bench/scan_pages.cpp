// Grey A4 pages at 150 dpi from SANE's test device, one page from the flatbed and ten from the
// feeder: our scanning as a whole process against scanimage as a whole process, taking turns.
//
// Our side is this program run again with --scan: it loads the kernel, starts the virtual scanner
// (its scan thread, the source manager, SANE and the device), receives the pages as buffered data,
// writes each as a PGM file and ends once the batch has ended. scanimage scans the same pages with
// the same settings and writes them as PGM files too. Each turn is timed from the start of the
// process to its end: wall time, and processor time (user and system) of the process and its
// threads. One untimed turn of each side first; medians of the timed turns, printed with ratios.
//
//   build/bin/scan_pages [TURNS]

#include "bench/BenchTiming.h"
#include "devices/scanner/CQVVirtualScanner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 9;

// Writes every page it is handed as a PGM file and notes the end of the batch.
class PageWriter : public CQVVirtualScanner {
public:
  explicit PageWriter(std::string folder) : m_folder(std::move(folder)) {}
  ~PageWriter() override { UnloadSourceManager(); }

  int Buffer_OnData(void* data, unsigned long length, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    int width = 0, height = 0;
    if (info && info->GetSize(width, height) && height > 0 && length / static_cast<unsigned long>(height) > 0) {
      const std::string path = m_folder + "/page" + std::to_string(++m_pages) + ".pgm";
      std::ofstream out(path, std::ios::binary);
      out << "P5\n" << length / static_cast<unsigned long>(height) << ' ' << height << "\n255\n";
      out.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
      m_written = m_written && out.good();
    } else {
      m_written = false;
    }
    std::free(data);
    delete info;
    return 0;
  }
  void Buffer_OnStop() override { End(true); }
  void Buffer_OnCancel() override { End(false); }

  // Waits for the end of the batch; true when it ended by its stop hook with every page written.
  bool AwaitEnd(int pages) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_ended; });
    return m_finished && m_written && m_pages == pages;
  }

private:
  void End(bool finished) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ended = true;
    m_finished = finished;
    m_changed.notify_all();
  }

  std::string m_folder;
  int m_pages { 0 };
  bool m_written { true };
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_ended { false };
  bool m_finished { false };
};

// Our side's process: scans `pages` pages into `folder`; exit code 0 when all came.
int ScanProcess(int pages, const std::string& folder) {
  PageWriter scanner(folder);
  if (!scanner.Start(CQVVirtualScanner::kStyleBuffer, pages)) return 1;
  return scanner.AwaitEnd(pages) ? 0 : 2;
}

// The SANE configuration of both sides: only the test backend, grey A4 at 150 dpi from the source
// given.
void Configure(const std::string& folder, const std::string& source) {
  std::ofstream(folder + "/dll.conf") << "test\n";
  std::ofstream(folder + "/test.conf") << "mode Gray\ndepth 8\nresolution 150\ngeometry_max 297.0\ntl_x 0.0\ntl_y 0.0\n"
                                       << "br_x 210.0\nbr_y 297.0\ntest-picture \"Color pattern\"\nscan-source \""
                                       << source << "\"\n";
  setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
}

struct Side {
  std::string command;
  std::vector<double> wall, cpu;
};

// Runs the command once; false when it failed. The pages it wrote are removed after.
bool Turn(Side& side, const std::string& pagesFolder, bool timed) {
  std::string output;
  const ProcessCost cost = RunProcess(side.command, output);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(pagesFolder, ignored))
    std::filesystem::remove(entry.path(), ignored);
  if (cost.wall < 0) return false;
  if (timed) {
    side.wall.push_back(cost.wall);
    side.cpu.push_back(cost.cpu);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--scan") return ScanProcess(std::atoi(argv[2]), argv[3]);
  const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : kTurns;

  char pattern[] = "/tmp/qv-scan-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  const std::string pages = folder + "/pages";
  std::filesystem::create_directory(pages);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  std::printf("Grey A4 pages at 150 dpi from SANE's test device, whole processes taking turns, medians of %d turns\n",
              turns);
  std::printf("  ours:      %s --scan N (loads the kernel, starts the virtual scanner, receives the pages as\n"
              "             buffered data, writes each as a PGM file, ends when the batch has ended)\n",
              self.c_str());
  std::printf("  scanimage: scanimage -d test:0 --format=pnm, the page or a --batch of pages into PGM files\n");
  std::printf("  load:      %s\n\n", MachineLoad().c_str());

  const struct {
    const char* what;
    const char* source;
    int pages;
  } runs[] = {{"1 page (flatbed)", "Flatbed", 1}, {"10 pages (feeder)", "Automatic Document Feeder", 10}};
  int failures = 0;
  for (const auto& run : runs) {
    Configure(folder, run.source);
    Side ours {"'" + self + "' --scan " + std::to_string(run.pages) + " '" + pages + "'", {}, {}};
    Side peer {run.pages == 1 ? "scanimage -d test:0 --format=pnm > '" + pages + "/page1.pgm' 2>/dev/null"
                              : "scanimage -d test:0 --format=pnm --batch='" + pages + "/page%d.pgm' --batch-count=" +
                                    std::to_string(run.pages) + " >/dev/null 2>&1",
               {}, {}};
    // One untimed turn each, then turns in alternating order.
    bool ok = Turn(ours, pages, false) && Turn(peer, pages, false);
    for (int turn = 0; ok && turn < turns; ++turn) {
      Side& first = turn % 2 ? peer : ours;
      Side& second = turn % 2 ? ours : peer;
      ok = Turn(first, pages, true) && Turn(second, pages, true);
    }
    if (!ok) {
      std::printf("%-18s a turn failed\n", run.what);
      ++failures;
      continue;
    }
    const double wall = Median(ours.wall), cpu = Median(ours.cpu);
    const double peerWall = Median(peer.wall), peerCpu = Median(peer.cpu);
    std::printf("%-18s wall: ours %6.3f s  scanimage %6.3f s  %5.2f x   processor: ours %6.3f s  scanimage %6.3f s  %5.2f x\n",
                run.what, wall, peerWall, peerWall > 0 ? wall / peerWall : -1.0, cpu, peerCpu,
                peerCpu > 0 ? cpu / peerCpu : -1.0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return failures ? 1 : 0;
}
