// Thumbnails of A4 Group 4 pages: decode each page, reduce it to fit 100 x 100 with scale to grey,
// as the viewer's thumbnail list does, and write the thumbnail to a file. Both sides run as whole
// processes over the same page files and write each thumbnail as a grey JPEG of quality 75 (ours
// through the bitmap store's codecs, vipsthumbnail as told by its output pattern), taking turns run
// by run (who goes first alternates): this program started again with --make, and vipsthumbnail
// when it is installed. Two sets of pages, none a copy of another: 100 pages of typed text made
// here, each different (bench/BenchPages.h, written as Group 4 TIFF by the bitmap store), and the
// third-party fax and scan pages of the test data, each once, which the bench was not tuned on.
// Prints per set the medians of RUNS (7) turns: wall and processor time per page, and the ratios.
//
//   thumbnails [RUNS [page.tif ...]]   (pages given: one set of those instead)

#include "bench/BenchPages.h"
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
// The store's JPEG quality factor for libjpeg's quality 75, vipsthumbnail's default.
constexpr int kJpegFactor = 25;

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

// Makes the thumbnails of the pages and writes each as a grey JPEG of quality 75 into `folder`;
// answers the sum of their first bytes, or -1.
long long MakeThumbnails(const char* folder, char** pages, int count) {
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
    // As vipsthumbnail names its files: the page's name without its extension.
    const std::string out = std::string(folder) + "/" + std::filesystem::path(pages[i]).stem().string() + "-ours.jpg";
    if (!imaging::Save(Utf8ToWide(out.c_str()).c_str(), thumbnail, imaging::kFormatJpeg, 0, kJpegFactor)) {
      std::fprintf(stderr, "cannot write %s\n", out.c_str());
      return -1;
    }
    checksum += thumbnail.bits[0];
  }
  return checksum;
}

// Times both sides over the pages, taking turns; prints per page figures.
bool Compare(const char* title, const std::vector<std::string>& files, int runs, bool vips) {
  char folder[] = "/tmp/qv-thumbnails-XXXXXX";
  if (!mkdtemp(folder)) return false;
  std::string pages;
  for (const std::string& file : files) pages += " '" + file + "'";
  const int count = static_cast<int>(files.size());
  const std::string ours = std::filesystem::read_symlink("/proc/self/exe").string() + " --make " + folder + pages;
  const std::string peer = "vipsthumbnail -s " + std::to_string(kBox) + "x" + std::to_string(kBox) + " -o '" + folder +
                           "/%s-vips.jpg[Q=75]'" + pages;
  std::vector<double> oursWall, oursCpu, peerWall, peerCpu;
  bool ok = true;
  for (int run = 0; run < runs && ok; ++run) {
    for (int turn = 0; turn < 2 && ok; ++turn) {
      const bool oursNow = (turn == 0) == (run % 2 == 0);
      if (!oursNow && !vips) continue;
      std::string output;
      const ProcessCost t = RunProcess(oursNow ? ours : peer, output);
      ok = t.wall >= 0;
      (oursNow ? oursWall : peerWall).push_back(t.wall * 1e3 / count);
      (oursNow ? oursCpu : peerCpu).push_back(t.cpu * 1e3 / count);
    }
  }
  // Both sides wrote a thumbnail for every page.
  int written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) written += entry.path().extension() == ".jpg";
  std::filesystem::remove_all(folder);
  if (!ok || written != count * (vips ? 2 : 1)) {
    std::printf("%s: a run failed\n", title);
    return false;
  }
  std::printf("%s, %d pages, whole processes writing a JPEG thumbnail per page, medians of %d turns:\n", title, count,
              runs);
  std::printf("  bitmap store (this program, --make): %6.2f ms/page wall, %6.2f ms/page processor\n", Median(oursWall),
              Median(oursCpu));
  if (vips) {
    std::printf("  vipsthumbnail:                       %6.2f ms/page wall, %6.2f ms/page processor\n", Median(peerWall),
                Median(peerCpu));
    std::printf("  the store is %.1f times as fast (wall), %.1f times (processor); target: 8 or more\n",
                Median(peerWall) / Median(oursWall), Median(peerCpu) / Median(oursCpu));
  }
  return true;
}

// Writes the pages made here into a new folder as Group 4 TIFF files; their paths.
std::vector<std::string> MakePages(const std::string& folder, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    imaging::Bitmap page;
    char name[32];
    std::snprintf(name, sizeof name, "/typed%03d.tif", i);
    paths.push_back(folder + name);
    if (!benchpages::MakePage(page, i) ||
        !imaging::Save(Utf8ToWide(paths.back().c_str()).c_str(), page, imaging::kFormatFaxG4, 1, 0)) {
      std::fprintf(stderr, "cannot write %s\n", paths.back().c_str());
      return {};
    }
  }
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--make") return MakeThumbnails(argv[2], argv + 3, argc - 3) < 0 ? 1 : 0;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const bool vips = std::system("command -v vipsthumbnail >/dev/null 2>&1") == 0;
  if (!vips) std::printf("vipsthumbnail is not installed (scripts/install-deps.sh installs it)\n");
  std::printf("machine load: %s\n", MachineLoad().c_str());
  if (argc > 2) return Compare("the given pages", std::vector<std::string>(argv + 2, argv + argc), runs, vips) ? 0 : 1;
  char folder[] = "/tmp/qv-typed-pages-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::vector<std::string> typed = MakePages(folder, kPages);
  const std::string data = std::string(QV_TESTDATA_DIR) + "/tiff/";
  const bool own = !typed.empty() && Compare("pages of typed text made here, each different", typed, runs, vips);
  std::filesystem::remove_all(folder);
  const bool heldOut = Compare("held-out third-party pages (four 200-dpi fax pages, a 204 x 98-dpi fax page, a 300-dpi A4 "
                               "scan, a 200-dpi scan, the decoder's bounds page)",
                               {data + "CCITT_1.TIF", data + "CCITT_2.TIF", data + "CCITT_3.TIF", data + "CCITT_4.TIF",
                                data + "fax2d.tif", data + "G4.TIF", data + "bitonal.tif", data + "CCITT-bounds.tif"},
                               runs, vips);
  return own && heldOut ? 0 : 1;
}
