// From opening a document to its first page painted in the document browser, against the time the
// TIFF layer alone takes to read and decode that page, both inside this process, measured in the
// same run on the same files.
// A browser of 1000 x 700 pixels shows one page (the first page painted is the only one) and, for
// comparison, another a screenful of 4 x 2. Medians over the documents of the set, by the kind of
// their first page (width and bits per pixel: the sets mix Group 4 pages with grey and colour
// JPEG ones); the ratio of each line is the one that counts (target: 3 or less).
//
//   page_display [SET_FOLDER [ROUNDS]]   a folder of published batches; by default the large generated
//                                        set when it exists, else the small one. Each document is
//                                        measured ROUNDS times (5 unless given; more for a profiler).
//
// The figures above are all taken inside this process, the browser's against the TIFF layer's.
//
// Colour pages against the JPEG library's own decoder, whole processes taking turns:
//
//   page_display --colour-scan [ROUNDS [FOLDER]]
//                                        makes two A4 colour pages, each as a TIFF file and its JPEG
//                                        stream alone: a 300-dpi page the size of a scanner's, a
//                                        third-party photo (tests/data/pictures/Wood.jpg) placed on
//                                        the sheet by ImageMagick and encoded by cjpeg (about 1 MB of
//                                        JPEG data), its stream put into the TIFF file as it is; and
//                                        a 600-dpi page in old-style JPEG (the third-party picture
//                                        penguin_jpeg.tif laid edge to edge over the page, written by
//                                        the TIFF layer's own old-style JPEG writer). Then for each,
//                                        ROUNDS times (5 unless given), one after another: the TIFF
//                                        layer decoding the page whole and djpeg the stream; the
//                                        layer at 1/8 and djpeg -scale 1/8; a process that opens the
//                                        small sample set with that page as a document's first page
//                                        and shows it in the browser (as Enter on a search hit does).
//                                        Wall and processor time and peak memory of each whole
//                                        process; the browser process also reports its own time
//                                        from opening to painted (in-process, printed alone). The
//                                        files are made in FOLDER (a new one) and kept when given.
//   page_display --decode FILE SCALE     (the measured processes)
//   page_display --show SET_FOLDER

#include "bench/BenchTiming.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVTiffFile.h"
#include "platform/imaging/File.h"
#include "platform/ui/win/winctrl.h"
#include "viewer/browser/CDocumentBrowser.h"
#include "viewer/model/CIBSDocument.h"
#include "viewer/model/CIBSPlant.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int kDocuments = 40;
constexpr int kRounds = 5;

double Milliseconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The kind of a page: its width and bits per pixel.
using Kind = std::pair<int, int>;

// Reads and decodes the page the way the TIFF layer hands it out, pixels included; `kind` takes
// the page's kind.
double DecodeTime(const CString& path, Kind& kind) {
  const auto start = std::chrono::steady_clock::now();
  CQVBitmapHandle page;
  if (!CQVBDEImageFormat::LoadImage(path, page, 1) || !page.SetPerspective(0) || page.GetWidth() < 1) {
    std::fprintf(stderr, "cannot decode %s\n", path.ToUtf8().c_str());
    std::exit(1);
  }
  const double time = Milliseconds(start);
  kind = {page.GetWidth(), page.GetBitsPerPixel()};
  return time;
}

// The measures of the documents whose first page is of one kind.
struct Measures {
  std::vector<double> decode, onePage, screenful;
};

// The browser the documents are shown in, one after another as a user opens results; the store
// loads the page list and the browser paints the screen before the call returns.
class Shown {
public:
  Shown(CIBSPlant& plant, CWnd& parent, int columns, int rows) : m_plant(plant) {
    if (!m_browser.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 700), &parent, 1000)) std::exit(1);
    m_browser.SetFPCMode(columns, rows);
    m_browser.SetStore(&plant);
  }
  ~Shown() { m_browser.DestroyWindow(); }
  double Open(CIBSDocument* document) {
    m_plant.SetBrowser(&m_browser);
    const auto start = std::chrono::steady_clock::now();
    m_plant.SetCurrentDocument(document);
    const double time = Milliseconds(start);
    m_plant.SetBrowser(nullptr);
    return time;
  }

private:
  CIBSPlant& m_plant;
  CDocumentBrowser m_browser;
};

bool OpenSet(CIBSPlant& plant, const std::filesystem::path& set) {
  plant.SetOpenMode(CIBSPlant::openFolder, CString::FromUtf8(set.string()));
  if (!plant.Load()) return false;
  int searched = 0, hits = 0;
  plant.SetDocumentPattern(u"*");
  plant.Search(searched, hits);
  return true;
}

// The first document of the results that has pages, and the file of its first page.
CIBSDocument* FirstWithPages(CIBSPlant& plant, CString& first) {
  for (int i = 0; i < plant.GetResultCount(); ++i) {
    CIBSDocument* document = plant.GetResult(i);
    CDPXStringList paths;
    if (!document->CollectImageFiles(paths) || paths.GetCount() == 0) continue;
    POSITION pos = paths.GetHeadPosition();
    paths.GetNext(pos, first);
    return document;
  }
  return nullptr;
}

// The measured process of the TIFF layer: one page decoded, its pixels in memory.
int DecodeOnly(const char* path, int scale) {
  CQVTiffFile tiff;
  tiff.SetFileForOperation(CString::FromUtf8(path));
  CQVBitmapHandle page;
  return tiff.DecodeTif(0, page, scale) && page.GetWidth() > 0 ? 0 : 1;
}

// The measured process of the viewer: the set opened and its first document with pages shown in
// a browser of one page; prints the milliseconds from opening the document to its page painted.
int ShowOnly(const char* set) {
  CIBSPlant plant;
  CString first;
  CIBSDocument* document = OpenSet(plant, set) ? FirstWithPages(plant, first) : nullptr;
  CWnd parent;
  if (!document || !parent.CreateEx(0, u"AfxWnd", u"pages", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0)) return 1;
  double time = 0;
  {
    Shown one(plant, parent, 1, 1);
    time = one.Open(document);
  }
  parent.DestroyWindow();
  std::printf("%.1f\n", time);
  return 0;
}

// A 300-dpi A4 colour page as a scanner makes it: the photo placed on the sheet, white round it,
// encoded by cjpeg; the TIFF file holds that stream as it is.
bool MakeScannerPage(const std::filesystem::path& tiff, const std::filesystem::path& jpeg) {
  const std::string command = "convert '" QV_TESTDATA_DIR "/pictures/Wood.jpg' -rotate 90 -resize 2480x3508 "
                              "-background white -gravity center -extent 2480x3508 ppm:- | cjpeg -quality 95 -outfile '" +
                              jpeg.string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(jpeg, std::ios::binary);
  std::vector<char> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CQVTiffFile file;
  file.SetFileForOperation(CString::FromUtf8(tiff.string()));
  return !stream.empty() && file.WriteJpegClump(0, reinterpret_cast<BYTE*>(stream.data()), static_cast<DWORD>(stream.size()),
                                                300, 300, nullptr, nullptr);
}

// A 600-dpi A4 colour page: the picture laid edge to edge over the page.
bool MakeColourScan(const std::filesystem::path& tiff, const std::filesystem::path& jpeg) {
  imaging::Bitmap picture;
  const CString source = CString::FromUtf8(QV_TESTDATA_DIR "/tiff/penguin_jpeg.tif");
  if (!imaging::Load(source.GetString(), picture) || picture.bitsPerPixel != 24) return false;
  constexpr int kWidth = 4960, kHeight = 7016;
  imaging::Bitmap page;
  if (!imaging::Create(page, kWidth, kHeight, 24)) return false;
  const size_t pictureRow = static_cast<size_t>(picture.width) * 3;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = page.bits + static_cast<size_t>(y) * page.bytesPerLine;
    const BYTE* from = picture.bits + static_cast<size_t>(y % picture.height) * picture.bytesPerLine;
    for (size_t x = 0; x < static_cast<size_t>(kWidth) * 3; x += pictureRow) {
      std::memcpy(row + x, from, std::min(pictureRow, static_cast<size_t>(kWidth) * 3 - x));
    }
  }
  page.xResolution = page.yResolution = 600;
  CQVBitmapHandle handle;
  imaging::TakeOver(handle.StoreRecordToChange(), page);
  CQVTiffFile file;
  file.SetFileForOperation(CString::FromUtf8(tiff.string()));
  BYTE* stream = nullptr;
  DWORD size = 0;
  int xDpi = 0, yDpi = 0;
  if (!file.EncodeTif(0, handle, nullptr, nullptr, 6) || !file.ReadJpegClump(0, stream, size, xDpi, yDpi)) return false;
  std::ofstream(jpeg, std::ios::binary).write(reinterpret_cast<const char*>(stream), size);
  std::free(stream);
  return true;
}

struct Costs {
  std::vector<double> wall, cpu, peak, own;
  void Add(const ProcessCost& cost) {
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
    peak.push_back(cost.peakMB * 1e6 / (1 << 20));
  }
};

// One colour page against djpeg, whole processes taking turns; prints its table.
bool TimeColourPage(const char* self, const char* title, const std::filesystem::path& dir, const char* name,
                    bool (*make)(const std::filesystem::path&, const std::filesystem::path&), int rounds) {
  const std::filesystem::path tiff = dir / (std::string(name) + ".tif"), jpeg = dir / (std::string(name) + ".jpg"),
                              set = dir / (std::string(name) + "-set");
  std::error_code error;
  std::filesystem::copy(QV_SAMPLES_DIR "/small", set, std::filesystem::copy_options::recursive, error);
  CIBSPlant plant;
  CString first;
  if (error || !make(tiff, jpeg) || !OpenSet(plant, set) || !FirstWithPages(plant, first) ||
      !std::filesystem::copy_file(tiff, first.ToUtf8(), std::filesystem::copy_options::overwrite_existing, error)) {
    std::fprintf(stderr, "cannot make the page %s or its set in %s\n", name, dir.string().c_str());
    return false;
  }
  const std::string quoted = "'" + std::string(self) + "'";
  const struct {
    const char* what;
    std::string command;
  } runs[] = {
      {"TIFF layer, whole page", quoted + " --decode " + tiff.string() + " 1"},
      {"djpeg, whole page", "djpeg -outfile /dev/null " + jpeg.string()},
      {"TIFF layer, 1/8", quoted + " --decode " + tiff.string() + " 8"},
      {"djpeg -scale 1/8", "djpeg -scale 1/8 -outfile /dev/null " + jpeg.string()},
      {"browser: open to painted", quoted + " --show " + set.string()},
  };
  std::vector<Costs> costs(std::size(runs));
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < std::size(runs); ++i) {
      std::string output;
      const ProcessCost cost = RunProcess(runs[i].command, output);
      if (cost.wall < 0) {
        std::fprintf(stderr, "failed: %s\n", runs[i].command.c_str());
        return false;
      }
      costs[i].Add(cost);
      if (!output.empty()) costs[i].own.push_back(std::atof(output.c_str()));
    }
  }
  std::printf("%s (%s, %ju bytes of JPEG data); %d rounds taking turns, medians\n", title, tiff.string().c_str(),
              static_cast<uintmax_t>(std::filesystem::file_size(jpeg)), rounds);
  std::printf("%-28s %9s %9s %10s\n", "whole process", "wall s", "CPU s", "peak MiB");
  for (size_t i = 0; i < std::size(runs); ++i) {
    std::printf("%-28s %9.3f %9.3f %10.1f\n", runs[i].what, Median(costs[i].wall), Median(costs[i].cpu), Median(costs[i].peak));
  }
  std::printf("ratio of whole processes, whole page, TIFF layer / djpeg: %.2f wall, %.2f CPU (target 2 or less)\n",
              Median(costs[0].wall) / Median(costs[1].wall), Median(costs[0].cpu) / Median(costs[1].cpu));
  std::printf("ratio of whole processes at 1/8, TIFF layer / djpeg -scale 1/8: %.2f wall, %.2f CPU\n",
              Median(costs[2].wall) / Median(costs[3].wall), Median(costs[2].cpu) / Median(costs[3].cpu));
  std::printf("browser, opening the document to its page painted, inside its process (no peer of its kind): %.1f ms "
              "(target 300 or less); the process's peak %.1f MiB (target under 100)\n\n",
              Median(costs[4].own), Median(costs[4].peak));
  return true;
}

int ColourScan(const char* self, int rounds, const char* keep) {
  char folder[] = "/tmp/qv-colour-scan-XXXXXX";
  std::error_code error;
  if (keep ? !std::filesystem::create_directories(keep, error) : !mkdtemp(folder)) {
    std::fprintf(stderr, "cannot make the folder %s\n", keep ? keep : folder);
    return 1;
  }
  const std::filesystem::path dir = keep ? keep : folder;
  std::printf("machine load: %s\n\n", MachineLoad().c_str());
  const bool ok =
      TimeColourPage(self, "300-dpi A4 colour scan, a third-party photo encoded by cjpeg, its stream in TIFF as it is", dir,
                     "scan300", &MakeScannerPage, rounds) &&
      TimeColourPage(self, "600-dpi A4 colour page, old-style JPEG in TIFF written by the TIFF layer", dir, "tiled600",
                     &MakeColourScan, rounds);
  if (!keep) std::filesystem::remove_all(dir, error);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--decode") return DecodeOnly(argv[2], std::atoi(argv[3]));
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--show") return ShowOnly(argv[2]);
  if (argc >= 2 && std::string(argv[1]) == "--colour-scan") {
    return ColourScan(argv[0], argc > 2 ? std::max(1, std::atoi(argv[2])) : kRounds, argc > 3 ? argv[3] : nullptr);
  }
  std::filesystem::path set = argc > 1 ? argv[1] : QV_SAMPLES_DIR "/large";
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : kRounds;
  if (argc < 2 && !std::filesystem::exists(set / "manifest.txt")) set = QV_SAMPLES_DIR "/small";
  CIBSPlant plant;
  if (!OpenSet(plant, set)) {
    std::fprintf(stderr, "no batches in %s\n", set.string().c_str());
    return 1;
  }
  CWnd parent;
  if (!parent.CreateEx(0, u"AfxWnd", u"pages", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0)) return 1;

  std::map<Kind, Measures> byKind;  // by the first page's kind
  int documents = 0;
  Shown one(plant, parent, 1, 1);
  Shown eight(plant, parent, 4, 2);
  // The documents with pages (in the large set only the first of each batch have any).
  for (int i = 0; i < plant.GetResultCount() && documents < kDocuments; ++i) {
    CIBSDocument* document = plant.GetResult(i);
    CDPXStringList paths;
    if (!document->CollectImageFiles(paths) || paths.GetCount() == 0) continue;
    CString first;
    POSITION pos = paths.GetHeadPosition();
    paths.GetNext(pos, first);
    // Each measure reads files the one before has brought into the page cache.
    Kind kind;
    DecodeTime(first, kind);
    Measures& measures = byKind[kind];
    for (int round = 0; round < rounds; ++round) {
      measures.decode.push_back(DecodeTime(first, kind));
      measures.onePage.push_back(one.Open(document));
      measures.screenful.push_back(eight.Open(document));
    }
    ++documents;
  }
  if (documents == 0) {
    std::fprintf(stderr, "no document with pages in %s\n", set.string().c_str());
    return 1;
  }
  std::printf("set %s, %d documents, %d rounds each; medians in ms by the first page's kind; both sides timed inside "
              "this process (the browser's open to painted against the TIFF layer's decode); machine load: %s\n",
              set.string().c_str(), documents, rounds, MachineLoad().c_str());
  std::printf("first page    measures  TIFF layer decodes  browser: first page  browser: 4 x 2  ratio first page / decode\n");
  for (const auto& [kind, m] : byKind)
    std::printf("%5d, %2d bit  %8zu  %18.2f  %19.2f  %14.2f  %6.2f (target 3 or less)\n", kind.first, kind.second, m.decode.size(),
                Median(m.decode), Median(m.onePage), Median(m.screenful), Median(m.onePage) / Median(m.decode));
  parent.DestroyWindow();
  return 0;
}
