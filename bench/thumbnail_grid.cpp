// The thumbnail grid over 1,000 stored Group 4 pages against vipsthumbnail making the same
// thumbnails. The grid decodes only the pages its cells show (those of a screenful side by side)
// and keeps their thumbnails; pages that are scrolled past are never read.
//
// Like is timed with like. Whole processes against whole processes, taking turns round by round
// (who goes first alternates): this program started again with --grid, which starts the window
// layer, makes the grid and shows the first screenful (or shows it and pages through to the end),
// against vipsthumbnail over the same pages, both writing each thumbnail they make as a grey JPEG
// of quality 75. Inside the grid's process it also times its own steps (the first screenful, the
// thumb dragged to the end, paging to the end); those figures are in-process by nature, as the grid
// is a window of a program already running, and are printed alone, without a peer.
//
// Two sets of pages, none a copy of another: pages of typed text made here, each different
// (bench/BenchPages.h), and the third-party fax and scan pages of the test data, each once, which
// the bench was not tuned on; both stored by the kernel as the batch store keeps its pages.
//
//   thumbnail_grid [pages [rounds]]   (default 1000 and 3; runs on the offscreen display unless one is set)
//   thumbnail_grid --grid first|all OUT-FOLDER PAGE...   (the measured process)

#include "bench/BenchPages.h"
#include "bench/BenchTiming.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "framework/views/CQVImageListWnd.h"
#include "platform/core/codepage.h"
#include "platform/gdi/CBrush.h"
#include "platform/imaging/File.h"
#include "platform/imaging/Scale.h"
#include "platform/ui/win/winctrl.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCellWidth = 150;
constexpr int kCellHeight = 200;
constexpr int kMargin = 6;
// The store's JPEG quality factor for libjpeg's quality 75, vipsthumbnail's default.
constexpr int kJpegFactor = 25;

// Where the grid's process writes the thumbnails it makes; empty: nowhere.
std::string g_thumbnailFolder;

// The grid of the viewer's page browser, reduced to what the measurement needs: a thumbnail per
// page, made when its cell first shows it.
class PageGrid : public CQVImageListWnd {
public:
  explicit PageGrid(std::vector<std::string> pages) : m_pages(std::move(pages)), m_thumbnails(m_pages.size()) {
    m_nHScrollMode = 0;
    m_nVScrollMode = 1;
    m_bOffscreen = TRUE;
  }
  int GetImageCount() override { return static_cast<int>(m_pages.size()); }
  CQVBitmapHandle* GetImage(int index) override {
    return index >= 0 && index < GetImageCount() ? m_thumbnails[index].get() : nullptr;
  }
  int decoded() const { return m_decoded; }

protected:
  // Before a layout or a scroll paints, the pages of the cells now shown are decoded side by side.
  void OnLayoutChange() override {
    CQVImageListWnd::OnLayoutChange();
    std::vector<int> missing;
    for (int cell = 0; cell < GetItemCount(); ++cell) {
      int index;
      if (ItemToIndex(cell, index) && !m_thumbnails[index]) missing.push_back(index);
    }
    std::atomic<size_t> next {0};
    auto work = [&] {
      for (size_t i; (i = next++) < missing.size();) m_thumbnails[missing[i]] = MakeThumbnail(m_pages[missing[i]]);
    };
    std::vector<std::thread> workers;
    const size_t count = std::min<size_t>(missing.size(), std::max(1u, std::thread::hardware_concurrency()));
    for (size_t i = 1; i < count; ++i) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
    m_decoded += static_cast<int>(missing.size());
  }
  void OnPaintBackground(CDC* dc) override {
    CBrush grey(RGB(128, 128, 128));
    PaintBackground_Frame(dc, &grey);
  }
  void OnPaintItem(CDC* dc, int cell, int) override {
    CRect rect;
    int index = -1;
    if (!GetItemRect(cell, rect)) return;
    CBrush grey(RGB(128, 128, 128));
    dc->FillRect(&rect, &grey);
    rect.DeflateRect(kMargin, kMargin);
    CBrush white(RGB(255, 255, 255));
    PaintImage(dc, ItemToIndex(cell, index) ? GetImage(index) : nullptr, rect, nullptr, &white);
  }

private:
  static std::unique_ptr<CQVBitmapHandle> MakeThumbnail(const std::string& path) {
    CQVBitmapHandle page;
    auto thumbnail = std::make_unique<CQVBitmapHandle>();
    if (!CQVBDEImageFormat::LoadImage(Utf8ToWide(path).c_str(), page, 1)) return thumbnail;
    const int boxWidth = kCellWidth - 2 * kMargin, boxHeight = kCellHeight - 2 * kMargin;
    const double scale = std::min(double(boxWidth) / page.GetWidth(), double(boxHeight) / page.GetHeight());
    const int width = std::max(1, int(page.GetWidth() * scale)), height = std::max(1, int(page.GetHeight() * scale));
    const RECT all {0, 0, page.GetWidth(), page.GetHeight()};
    if (!imaging::ScaleToGray(page.StoreRecord(), all, thumbnail->StoreRecordToChange(), width, height)) {
      thumbnail->Free();
      return thumbnail;
    }
    // As vipsthumbnail names its files: the page's name without its extension.
    if (!g_thumbnailFolder.empty()) {
      const std::string out = g_thumbnailFolder + "/" + std::filesystem::path(path).stem().string() + "-grid.jpg";
      if (!imaging::Save(Utf8ToWide(out.c_str()).c_str(), thumbnail->StoreRecord(), imaging::kFormatJpeg, 0, kJpegFactor))
        thumbnail->Free();
    }
    return thumbnail;
  }

  std::vector<std::string> m_pages;
  std::vector<std::unique_ptr<CQVBitmapHandle>> m_thumbnails;
  int m_decoded { 0 };
};

struct Times {
  double wall {};  // milliseconds
  double cpu {};   // milliseconds of user and system time
};

// Times work done in this process (all its threads).
template <typename Work>
Times TimeHere(Work work) {
  const double cpu = CpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  work();
  return {Seconds(start) * 1e3, (CpuSeconds(RUSAGE_SELF) - cpu) * 1e3};
}

// vipsthumbnail over the pages as a whole process, writing grey JPEGs of quality 75; a negative wall
// time when it fails.
Times RunVips(const std::vector<std::string>& pages, const std::string& folder) {
  std::string command = "vipsthumbnail -s " + std::to_string(kCellWidth - 2 * kMargin) + "x" +
                        std::to_string(kCellHeight - 2 * kMargin) + " -o '" + folder + "/%s-vips.jpg[Q=75]'";
  for (const std::string& page : pages) command += " '" + page + "'";
  std::string output;
  const ProcessCost cost = RunProcess(command, output);
  return cost.wall < 0 ? Times {-1, 0} : Times {cost.wall * 1e3, cost.cpu * 1e3};
}

// The grid's steps as its process times them inside, in milliseconds.
struct Inside {
  Times firstScreen, thumbToEnd, pageToEnd;
  int screenful {}, afterThumb {}, pagesDown {}, decoded {};
};

// The measured process: the grid over the pages, its first screenful and, with `all`, the thumb
// dragged to the end and paging from the top to the end. Prints its figures on one line.
int GridProcess(bool all, const std::vector<std::string>& pages) {
  Inside in;
  const int count = static_cast<int>(pages.size());
  PageGrid grid(pages);
  if (!grid.CreateEx(0, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 1000), nullptr, 0)) return 1;
  QApplication::processEvents();
  in.firstScreen = TimeHere([&] { grid.SetFPSMode(kCellWidth, kCellHeight); });
  in.screenful = in.afterThumb = in.decoded = grid.decoded();
  if (all) {
    // Dragging the thumb to the end shows the last screenful only.
    in.thumbToEnd = TimeHere([&] {
      grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, count - 1), 0);
      grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, count - 1), 0);
    });
    in.afterThumb = grid.decoded();
    // Paging from the top to the end shows every page once.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    in.pageToEnd = TimeHere([&] {
      int position = -1;
      for (;;) {
        grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        ++in.pagesDown;
        int now = 0;
        grid.GetCurrentPos(now);
        if (now == position) break;
        position = now;
      }
    });
    in.decoded = grid.decoded();
  }
  grid.DestroyWindow();
  std::printf("%f %f %f %f %f %f %d %d %d %d\n", in.firstScreen.wall, in.firstScreen.cpu, in.thumbToEnd.wall,
              in.thumbToEnd.cpu, in.pageToEnd.wall, in.pageToEnd.cpu, in.screenful, in.afterThumb, in.pagesDown,
              in.decoded);
  return 0;
}

// The grid's process started again from this program: its whole-process cost and its own figures.
struct GridRun {
  Times process;
  Inside in;
};

GridRun RunGrid(bool all, const std::vector<std::string>& pages, const std::string& folder) {
  std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --grid " +
                        (all ? "all" : "first") + " '" + folder + "'";
  for (const std::string& page : pages) command += " '" + page + "'";
  std::string output;
  const ProcessCost cost = RunProcess(command, output);
  GridRun run;
  run.process = cost.wall < 0 ? Times {-1, 0} : Times {cost.wall * 1e3, cost.cpu * 1e3};
  Inside& in = run.in;
  if (std::sscanf(output.c_str(), "%lf %lf %lf %lf %lf %lf %d %d %d %d", &in.firstScreen.wall, &in.firstScreen.cpu,
                  &in.thumbToEnd.wall, &in.thumbToEnd.cpu, &in.pageToEnd.wall, &in.pageToEnd.cpu, &in.screenful,
                  &in.afterThumb, &in.pagesDown, &in.decoded) != 10) {
    run.process.wall = -1;
  }
  return run;
}

// The figures of one round: the grid's processes and vipsthumbnail's on the same pages.
struct Round {
  GridRun first, all;
  Times vipsScreen, vipsAll;
};

// Stores the pages as the batch store keeps them, each its own file; `make` gives page i, for
// `count` pages. Empty when one cannot be made or stored.
template <typename Make>
std::vector<std::string> StorePages(int count, const std::string& folder, const char* prefix, Make make) {
  std::vector<std::string> stored;
  for (int i = 0; i < count; ++i) {
    CQVBitmapHandle page;
    char name[64];
    std::snprintf(name, sizeof name, "/%s%04d.tif", prefix, i);
    stored.push_back(folder + name);
    if (!make(i, page) || !CQVBDEImageFormat::CreateImage(Utf8ToWide(stored.back()).c_str(), page)) {
      std::fprintf(stderr, "cannot store %s\n", stored.back().c_str());
      return {};
    }
  }
  return stored;
}

// Rounds of the grid and vipsthumbnail taking turns over the pages; prints the medians.
bool Compare(const char* title, const std::vector<std::string>& pages, const std::string& folder, int rounds, bool vips) {
  // How many pages the first screenful shows, from a first run that is not counted.
  const GridRun probe = RunGrid(false, pages, folder);
  if (probe.process.wall < 0 || probe.in.screenful < 1) return false;
  const std::vector<std::string> shown(pages.begin(), pages.begin() + probe.in.screenful);
  std::vector<Round> results;
  for (int i = 0; i < rounds; ++i) {
    Round round;
    const bool gridFirst = i % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == gridFirst) {
        round.first = RunGrid(false, pages, folder);
        round.all = RunGrid(true, pages, folder);
        if (round.first.process.wall < 0 || round.all.process.wall < 0) return false;
      } else if (vips) {
        round.vipsScreen = RunVips(shown, folder);
        round.vipsAll = RunVips(pages, folder);
        if (round.vipsScreen.wall < 0 || round.vipsAll.wall < 0) {
          std::printf("vipsthumbnail failed\n");
          return false;
        }
      }
    }
    results.push_back(round);
  }
  auto median = [&](auto field) {
    std::vector<double> values;
    for (const Round& r : results) values.push_back(field(r));
    return Median(values);
  };
  const Inside& last = results.back().all.in;
  std::printf("%s: %zu pages, medians of %d rounds (wall / processor ms)\n", title, pages.size(), rounds);
  std::printf("  whole processes, each writing a JPEG of every thumbnail it makes:\n");
  const double first = median([](const Round& r) { return r.first.process.wall; });
  const double firstCpu = median([](const Round& r) { return r.first.process.cpu; });
  const double paged = median([](const Round& r) { return r.all.process.wall; });
  const double pagedCpu = median([](const Round& r) { return r.all.process.cpu; });
  std::printf("    grid, started and showing the first screenful (%d pages): %8.1f / %8.1f\n", last.screenful, first,
              firstCpu);
  std::printf("    grid, started and paged to the end (%d pages read):      %8.1f / %8.1f\n", last.decoded, paged,
              pagedCpu);
  if (vips) {
    const double vipsScreen = median([](const Round& r) { return r.vipsScreen.wall; });
    const double vipsScreenCpu = median([](const Round& r) { return r.vipsScreen.cpu; });
    const double vipsAll = median([](const Round& r) { return r.vipsAll.wall; });
    const double vipsAllCpu = median([](const Round& r) { return r.vipsAll.cpu; });
    std::printf("    vipsthumbnail, the first screenful's pages: %8.1f / %8.1f; the grid is %.1f / %.1f times as fast\n",
                vipsScreen, vipsScreenCpu, vipsScreen / first, vipsScreenCpu / firstCpu);
    std::printf("    vipsthumbnail, all %zu pages:            %8.1f / %8.1f; the grid is %.1f / %.1f times as fast\n",
                pages.size(), vipsAll, vipsAllCpu, vipsAll / paged, vipsAllCpu / pagedCpu);
  }
  std::printf("  inside the grid's process (as in a program already running; no peer of its kind, so no ratio):\n");
  std::printf("    first screenful:          %8.1f / %8.1f\n", median([](const Round& r) { return r.all.in.firstScreen.wall; }),
              median([](const Round& r) { return r.all.in.firstScreen.cpu; }));
  std::printf("    thumb dragged to the end: %8.1f / %8.1f (%d more pages read)\n",
              median([](const Round& r) { return r.all.in.thumbToEnd.wall; }),
              median([](const Round& r) { return r.all.in.thumbToEnd.cpu; }), last.afterThumb - last.screenful);
  std::printf("    paged to the end (%d steps): %6.1f / %8.1f\n", last.pagesDown,
              median([](const Round& r) { return r.all.in.pageToEnd.wall; }),
              median([](const Round& r) { return r.all.in.pageToEnd.cpu; }));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  QApplication app(argc, argv);
  if (argc >= 5 && std::string(argv[1]) == "--grid") {
    g_thumbnailFolder = argv[3];
    return GridProcess(std::string(argv[2]) == "all", std::vector<std::string>(argv + 4, argv + argc));
  }
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  const bool vips = std::system("command -v vipsthumbnail >/dev/null 2>&1") == 0;
  if (!vips) std::printf("vipsthumbnail is not installed (scripts/install-deps.sh installs it)\n");
  std::printf("thumbnail grid, cells %d x %d, %u threads; machine load: %s\n", kCellWidth, kCellHeight,
              std::max(1u, std::thread::hardware_concurrency()), MachineLoad().c_str());
  QTemporaryDir work;
  const std::string folder = work.path().toStdString();
  const std::string data = std::string(QV_TESTDATA_DIR) + "/tiff/";
  const std::vector<std::string> typed = StorePages(count, folder, "typed", [](int i, CQVBitmapHandle& page) {
    imaging::Bitmap made;
    if (!benchpages::MakePage(made, i)) return false;
    imaging::TakeOver(page.StoreRecordToChange(), made);
    return true;
  });
  const std::vector<std::string> thirdParty = {data + "CCITT_1.TIF", data + "CCITT_2.TIF", data + "CCITT_3.TIF",
                                               data + "CCITT_4.TIF", data + "fax2d.tif",   data + "G4.TIF",
                                               data + "bitonal.tif", data + "CCITT-bounds.tif"};
  const std::vector<std::string> heldOut =
      StorePages(static_cast<int>(thirdParty.size()), folder, "held", [&](int i, CQVBitmapHandle& page) {
        return page.Load(Utf8ToWide(thirdParty[static_cast<size_t>(i)]).c_str()) != FALSE;
      });
  if (typed.empty() || heldOut.empty()) return 1;
  const bool ok = Compare("pages of typed text made here, each different", typed, folder, rounds, vips) &&
                  Compare("held-out third-party pages, each once (four 200-dpi fax pages, a 204 x 98-dpi fax page, a "
                          "300-dpi A4 scan, a 200-dpi scan, the decoder's bounds page)",
                          heldOut, folder, rounds, vips);
  return ok ? 0 : 1;
}
