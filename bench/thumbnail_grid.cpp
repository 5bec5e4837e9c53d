// The thumbnail grid over 1,000 stored Group 4 pages: the time to paint the first screenful, to
// page through to the end, and to drag the thumb to the end, against vipsthumbnail making the same
// thumbnails. The grid decodes only the pages its cells show (those of a screenful side by side)
// and keeps their thumbnails; pages that are scrolled past are never read. Rounds take turns: a
// new grid, then vipsthumbnail on the same pages; wall and processor time, medians of the rounds,
// for the bench's own pages and for held-out ones. vipsthumbnail is timed as a whole process; the
// grid's figures leave out starting a program, as the grid is a window of one already running.
//
//   thumbnail_grid [pages [rounds]]   (default 1000 and 3; runs on the offscreen display unless one is set)

#include "bench/BenchTiming.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "framework/views/CQVImageListWnd.h"
#include "platform/core/codepage.h"
#include "platform/gdi/CBrush.h"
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
    if (!imaging::ScaleToGray(page.StoreRecord(), all, thumbnail->StoreRecordToChange(), width, height)) thumbnail->Free();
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

// vipsthumbnail over the pages as a whole process; a negative wall time when it fails.
Times RunVips(const std::vector<std::string>& pages, const std::string& folder) {
  std::string command = "vipsthumbnail -s " + std::to_string(kCellWidth - 2 * kMargin) + "x" +
                        std::to_string(kCellHeight - 2 * kMargin) + " -o " + folder + "/%s-vips.png";
  for (const std::string& page : pages) command += " " + page;
  std::string output;
  const ProcessCost cost = RunProcess(command, output);
  return cost.wall < 0 ? Times {-1, 0} : Times {cost.wall * 1e3, cost.cpu * 1e3};
}

// The figures of one round: the grid's, then vipsthumbnail's on the same pages.
struct Round {
  Times firstScreen, thumbToEnd, pageToEnd, vipsScreen, vipsAll;
  int screenful {}, afterThumb {}, pagesDown {}, decoded {};
};

Round MeasureGrid(const std::vector<std::string>& pages) {
  Round round;
  const int count = static_cast<int>(pages.size());
  PageGrid grid(pages);
  if (!grid.CreateEx(0, WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 1000), nullptr, 0)) return round;
  QApplication::processEvents();

  round.firstScreen = TimeHere([&] { grid.SetFPSMode(kCellWidth, kCellHeight); });
  round.screenful = grid.decoded();
  // Dragging the thumb to the end shows the last screenful only.
  round.thumbToEnd = TimeHere([&] {
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, count - 1), 0);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, count - 1), 0);
  });
  round.afterThumb = grid.decoded();
  // Paging from the top to the end shows every page once.
  grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  round.pageToEnd = TimeHere([&] {
    int position = -1;
    for (;;) {
      grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
      ++round.pagesDown;
      int now = 0;
      grid.GetCurrentPos(now);
      if (now == position) break;
      position = now;
    }
  });
  round.decoded = grid.decoded();
  grid.DestroyWindow();
  return round;
}

// Stores `count` pages made from the sources (in turn) in the folder, each its own file as in a
// batch; empty when a source cannot be stored.
std::vector<std::string> StorePages(const std::vector<std::string>& sources, int count, const std::string& folder,
                                    const char* prefix) {
  std::vector<std::string> stored;
  for (size_t i = 0; i < sources.size() && static_cast<int>(i) < count; ++i) {
    CQVBitmapHandle scan;
    char name[64];
    std::snprintf(name, sizeof name, "/%s%04zu.tif", prefix, i);
    stored.push_back(folder + name);
    if (!scan.Load(Utf8ToWide(sources[i]).c_str()) || !CQVBDEImageFormat::CreateImage(Utf8ToWide(stored.back()).c_str(), scan)) {
      std::fprintf(stderr, "cannot store %s\n", sources[i].c_str());
      return {};
    }
  }
  std::vector<std::string> pages = stored;
  for (int i = static_cast<int>(pages.size()); i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/%s%04d.tif", prefix, i);
    pages.push_back(folder + name);
    std::filesystem::copy_file(stored[i % stored.size()], pages.back());
  }
  return pages;
}

// Rounds of the grid and vipsthumbnail taking turns over the pages; prints the medians.
bool Compare(const char* title, const std::vector<std::string>& pages, const std::string& folder, int rounds, bool vips) {
  std::vector<Round> results;
  for (int i = 0; i < rounds; ++i) {
    Round round = MeasureGrid(pages);
    if (round.screenful == 0) return false;
    if (vips) {
      const std::vector<std::string> shown(pages.begin(), pages.begin() + round.screenful);
      round.vipsScreen = RunVips(shown, folder);
      round.vipsAll = RunVips(pages, folder);
      if (round.vipsScreen.wall < 0 || round.vipsAll.wall < 0) {
        std::printf("vipsthumbnail failed\n");
        return false;
      }
    }
    results.push_back(round);
  }
  auto median = [&](auto field) {
    std::vector<double> values;
    for (const Round& r : results) values.push_back(field(r));
    return Median(values);
  };
  const Round& last = results.back();
  const double first = median([](const Round& r) { return r.firstScreen.wall; });
  const double firstCpu = median([](const Round& r) { return r.firstScreen.cpu; });
  const double paged = median([](const Round& r) { return r.firstScreen.wall + r.pageToEnd.wall; });
  const double pagedCpu = median([](const Round& r) { return r.firstScreen.cpu + r.pageToEnd.cpu; });
  std::printf("%s: %zu pages, medians of %d rounds (wall / processor ms)\n", title, pages.size(), rounds);
  std::printf("  first screenful (%d pages): %8.1f / %8.1f\n", last.screenful, first, firstCpu);
  std::printf("  thumb dragged to the end:   %8.1f / %8.1f (%d more pages read)\n",
              median([](const Round& r) { return r.thumbToEnd.wall; }), median([](const Round& r) { return r.thumbToEnd.cpu; }),
              last.afterThumb - last.screenful);
  std::printf("  paged to the end (%d steps): %7.1f / %8.1f (%d pages read in all)\n", last.pagesDown,
              median([](const Round& r) { return r.pageToEnd.wall; }), median([](const Round& r) { return r.pageToEnd.cpu; }),
              last.decoded);
  if (!vips) return true;
  const double vipsScreen = median([](const Round& r) { return r.vipsScreen.wall; });
  const double vipsScreenCpu = median([](const Round& r) { return r.vipsScreen.cpu; });
  const double vipsAll = median([](const Round& r) { return r.vipsAll.wall; });
  const double vipsAllCpu = median([](const Round& r) { return r.vipsAll.cpu; });
  std::printf("  vipsthumbnail, the first screenful's pages: %8.1f / %8.1f; the grid is %.1f / %.1f times as fast\n",
              vipsScreen, vipsScreenCpu, vipsScreen / first, vipsScreenCpu / firstCpu);
  std::printf("  vipsthumbnail, all %zu pages:            %8.1f / %8.1f; paging through the grid is %.1f / %.1f times as fast\n",
              pages.size(), vipsAll, vipsAllCpu, vipsAll / paged, vipsAllCpu / pagedCpu);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  QApplication app(argc, argv);

  const bool vips = std::system("command -v vipsthumbnail >/dev/null 2>&1") == 0;
  if (!vips) std::printf("vipsthumbnail is not installed (scripts/install-deps.sh installs it)\n");
  std::printf("thumbnail grid, cells %d x %d, %u threads\n", kCellWidth, kCellHeight,
              std::max(1u, std::thread::hardware_concurrency()));
  // The stored pages: written by the kernel from third-party scans, and copies of them, each its
  // own file as in a batch. The bench's own page is the 300-dpi A4 scan; the held-out ones are the
  // four classic 200-dpi fax pages.
  QTemporaryDir work;
  const std::string folder = work.path().toStdString();
  const std::string data = std::string(QV_TESTDATA_DIR) + "/tiff/";
  const std::vector<std::string> own = StorePages({data + "G4.TIF"}, count, folder, "own");
  const std::vector<std::string> heldOut =
      StorePages({data + "CCITT_1.TIF", data + "CCITT_2.TIF", data + "CCITT_3.TIF", data + "CCITT_4.TIF"}, count, folder, "held");
  if (own.empty() || heldOut.empty()) return 1;
  const bool ok = Compare("own pages (300-dpi A4 scan)", own, folder, rounds, vips) &&
                  Compare("held-out pages (the four 200-dpi fax pages)", heldOut, folder, rounds, vips);
  return ok ? 0 : 1;
}
