// Thumbnails of A4 Group 4 pages: decode each page and reduce it to fit 100 x 100 with scale to
// grey, as the viewer's thumbnail list does. Both sides run as whole processes over the same 100
// page files, taking turns run by run (who goes first alternates): this program started again with
// --make, and vipsthumbnail when it is installed. Two sets of pages: the bench's own (the 300-dpi
// A4 scan and the decoder's bounds page) and held-out ones it was not tuned on (the four classic
// 200-dpi fax pages). Prints per set the medians of RUNS (7) turns: wall and processor time per
// page, and the ratios.
//
//   thumbnails [RUNS [page.tif ...]]   (pages given: one set of those instead)

#include "bench/BenchTiming.h"
#include "platform/core/codepage.h"
#include "platform/imaging/File.h"
#include "platform/imaging/Scale.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kBox = 100;

// The thumbnail size that fits the box and keeps the aspect ratio.
void Fit(int width, int height, int& w, int& h) {
  if (width >= height) {
    w = kBox;
    h = std::max(1, static_cast<int>(static_cast<long long>(height) * kBox / width));
  } else {
    h = kBox;
    w = std::max(1, static_cast<int>(static_cast<long long>(width) * kBox / height));
  }
}

// Makes the thumbnails of the pages; answers the sum of their first bytes, or -1.
long long MakeThumbnails(char** pages, int count) {
  long long checksum = 0;
  for (int i = 0; i < count; ++i) {
    imaging::Bitmap bitmap, thumbnail;
    if (!imaging::Load(Utf8ToWide(pages[i]).c_str(), bitmap)) {
      std::fprintf(stderr, "cannot load %s\n", pages[i]);
      return -1;
    }
    int w, h;
    Fit(bitmap.width, bitmap.height, w, h);
    const RECT all{0, 0, bitmap.width, bitmap.height};
    if (bitmap.bitsPerPixel == 1 ? !imaging::ScaleToGray(bitmap, all, thumbnail, w, h)
                                 : !imaging::CreateResampled(thumbnail, bitmap, w, h, imaging::kResizeResample)) {
      std::fprintf(stderr, "cannot scale %s\n", pages[i]);
      return -1;
    }
    checksum += thumbnail.bits[0];
  }
  return checksum;
}

// Times both sides over 100 copies of the sources, taking turns; prints per page figures.
bool Compare(const char* title, const std::vector<std::string>& sources, int runs, bool vips) {
  char folder[] = "/tmp/qv-thumbnails-XXXXXX";
  if (!mkdtemp(folder)) return false;
  // Every page its own file, as in a folder of scans.
  std::string pages;
  for (int i = 0; i < kPages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/page%03d.tif", i);
    std::filesystem::copy_file(sources[i % sources.size()], folder + std::string(name));
    pages += std::string(" ") + folder + name;
  }
  const std::string ours = std::filesystem::read_symlink("/proc/self/exe").string() + " --make" + pages;
  const std::string peer = "vipsthumbnail -s " + std::to_string(kBox) + "x" + std::to_string(kBox) + " -o " + folder +
                           "/%s-thumb.png" + pages;
  std::vector<double> oursWall, oursCpu, peerWall, peerCpu;
  bool ok = true;
  for (int run = 0; run < runs && ok; ++run) {
    for (int turn = 0; turn < 2 && ok; ++turn) {
      const bool oursNow = (turn == 0) == (run % 2 == 0);
      if (!oursNow && !vips) continue;
      std::string output;
      const ProcessCost t = RunProcess(oursNow ? ours : peer, output);
      ok = t.wall >= 0;
      (oursNow ? oursWall : peerWall).push_back(t.wall * 1e3 / kPages);
      (oursNow ? oursCpu : peerCpu).push_back(t.cpu * 1e3 / kPages);
    }
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::printf("%s: a run failed\n", title);
    return false;
  }
  std::printf("%s, %d pages, medians of %d turns:\n", title, kPages, runs);
  std::printf("  bitmap store:  %6.2f ms/page wall, %6.2f ms/page processor\n", Median(oursWall), Median(oursCpu));
  if (vips) {
    std::printf("  vipsthumbnail: %6.2f ms/page wall, %6.2f ms/page processor\n", Median(peerWall), Median(peerCpu));
    std::printf("  the store is %.1f times as fast (wall), %.1f times (processor); target: 8 or more\n",
                Median(peerWall) / Median(oursWall), Median(peerCpu) / Median(oursCpu));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--make") return MakeThumbnails(argv + 2, argc - 2) < 0 ? 1 : 0;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const bool vips = std::system("command -v vipsthumbnail >/dev/null 2>&1") == 0;
  if (!vips) std::printf("vipsthumbnail is not installed (scripts/install-deps.sh installs it)\n");
  const std::string data = std::string(QV_TESTDATA_DIR) + "/tiff/";
  if (argc > 2) return Compare("the given pages", std::vector<std::string>(argv + 2, argv + argc), runs, vips) ? 0 : 1;
  const bool own = Compare("own pages (300-dpi A4 scan, bounds page)", {data + "G4.TIF", data + "CCITT-bounds.tif"}, runs, vips);
  const bool heldOut = Compare("held-out pages (the four 200-dpi fax pages)",
                               {data + "CCITT_1.TIF", data + "CCITT_2.TIF", data + "CCITT_3.TIF", data + "CCITT_4.TIF"}, runs, vips);
  return own && heldOut ? 0 : 1;
}
