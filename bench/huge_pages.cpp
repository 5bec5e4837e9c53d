// The memory the viewer's document browser takes on a document of huge pages, measured with
// /usr/bin/time -v around a process that shows it: eight Group 4 pages of 60,000 x 60,000 pixels
// (a few kilobytes each as stored, 450 MB each decoded), then eight of 16,000 x 18,000 (288
// million pixels, just under the most a page may have, 36 MB each decoded). A browser of 4 x 2
// cells shows the document's first screenful, each page painted or saying why not.
//
//   huge_pages                  makes both documents in a temporary folder and measures each
//   huge_pages --show ROOT      (the measured process) shows the batch at ROOT and tells each cell
//
// Bound: 400 MB resident at the peak for either document. Pages beyond 300 million pixels are
// refused from their header, so the first document decodes nothing. Pages kept whole may take at
// most 32 MB each and bigger ones are kept fitted to the screen, so the second holds eight
// screen-size copies and, while a page is made, that one page decoded and resampled (the
// resampling goes through 8 bits a pixel: some 300 MB for the page).

#include "viewer/browser/CDocumentBrowser.h"
#include "viewer/browser/CIBSImageList.h"
#include "viewer/browser/tests/BlankFaxPage.h"
#include "viewer/model/CIBSPlant.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 8;
constexpr long long kBoundKilobytes = 400 * 1024;

// One batch with document 00012345 of kPages pages of width x height.
bool WriteBatch(const fs::path& root, int width, int height) {
  const fs::path images = root / "DOC_CD/DATA/5/34";
  fs::create_directories(images);
  fs::create_directories(root / "DOC_CD/Database");
  std::ofstream(root / "DOC_CD/Database/indexhdr.dat", std::ios::binary) << "P\r\nHuge\r\n3\r\n4\r\n5\r\n1\r\nCustomer\r\n";
  std::ofstream(root / "DOC_CD/Database/index.dat", std::ios::binary) << "001;1;00012345;B;D;0;0;0;0;0;0;8;0;ACME\r\n";
  for (int page = 1; page <= kPages; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "00012%03d.TIF", page);
    if (!WriteBlankFaxPage(images / name, width, height)) return false;
  }
  return true;
}

// The measured process: the document in a browser of 4 x 2 cells, painted, and each cell told.
int Show(int argc, char** argv, const char* root) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openRoot, CString::FromUtf8(root));
  if (!plant.Load()) return 1;
  int searched = 0, hits = 0;
  plant.SetDocumentPattern(u"*");
  plant.Search(searched, hits);
  if (hits != 1) return 1;
  CWnd parent;
  CDocumentBrowser browser;
  if (!parent.CreateEx(0, u"AfxWnd", u"pages", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0) ||
      !browser.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 700), &parent, 1000)) {
    return 1;
  }
  browser.SetFPCMode(4, 2);
  browser.SetStore(&plant);
  plant.SetBrowser(&browser);
  plant.SetCurrentDocument(plant.GetResult(0));
  browser.RefreshAll();
  browser.UpdateWindow();
  QApplication::processEvents();
  CIBSImageList* list = browser.GetImageList();
  for (int index = 0; list && index < list->GetCount(); ++index) {
    CIBSImageListItem* item = list->GetItem(index);
    CQVBitmapHandle* bitmap = item->HasBitmap() ? item->GetBitmap() : nullptr;
    if (bitmap) std::printf("    page %d shown, kept at %d x %d\n", index + 1, bitmap->GetWidth(), bitmap->GetHeight());
    else if (item->GetRefusal() == CIBSImage::refusalTooLarge) std::printf("    page %d not shown: more than 300 million pixels\n", index + 1);
    else std::printf("    page %d not shown (%d)\n", index + 1, static_cast<int>(item->GetRefusal()));
  }
  plant.SetBrowser(nullptr);
  browser.DestroyWindow();
  parent.DestroyWindow();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--show") return Show(argc, argv, argv[2]);
  std::error_code error;
  std::string folder = (fs::temp_directory_path(error) / "qv-huge-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  const struct {
    const char* what;
    int width, height;
  } documents[] = {{"60000x60000", 60000, 60000}, {"16000x18000", 16000, 18000}};
  int failed = 0;
  for (const auto& document : documents) {
    const fs::path root = fs::path(folder) / document.what;
    if (!WriteBatch(root, document.width, document.height)) return 1;
    const std::string report = (fs::path(folder) / "time.txt").string();
    const std::string command = "/usr/bin/time -v -o '" + report + "' '" + fs::canonical("/proc/self/exe").string() +
                                "' --show '" + root.string() + "'";
    std::printf("%d Group 4 pages of %d x %d, %.1f KB each as stored:\n", kPages, document.width, document.height,
                fs::file_size(root / "DOC_CD/DATA/5/34/00012001.TIF") / 1024.0);
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    std::ifstream in(report);
    long long peak = -1;
    double seconds = -1;
    for (std::string line; std::getline(in, line);) {
      if (line.find("Maximum resident set size (kbytes):") != std::string::npos) peak = std::atoll(line.substr(line.rfind(':') + 1).c_str());
      if (line.find("Elapsed (wall clock) time") != std::string::npos) {
        // h:mm:ss or m:ss.ss
        const std::string clock = line.substr(line.find("): ") + 3);
        double total = 0, part = 0;
        for (size_t at = 0; at <= clock.size();) {
          const size_t colon = std::min(clock.find(':', at), clock.size());
          part = std::atof(clock.substr(at, colon - at).c_str());
          total = total * 60 + part;
          at = colon + 1;
        }
        seconds = total;
      }
    }
    const bool within = status == 0 && peak > 0 && peak <= kBoundKilobytes;
    failed += !within;
    std::printf("  peak resident %.1f MB in %.1f s (bound %lld MB): %s\n", peak / 1024.0, seconds, kBoundKilobytes / 1024,
                within ? "within" : "EXCEEDED or failed");
  }
  fs::remove_all(folder, error);
  return failed ? 1 : 0;
}
