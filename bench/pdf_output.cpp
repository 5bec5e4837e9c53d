// PDF of A4 Group 4 pages, as a user meets it: whole processes, each given the same pages.
//
//   pdf_output [RUNS]
//   pdf_output --save PUBLISHED-ROOT OUT.pdf    (the viewer's save alone, to profile it)
//
// Our writer runs as a process of its own (this program started again with --write), loading each
// stored page file and adding it to the PDF; tiff2pdf is given the same pages as one multi-page
// file (tiffcp makes it, timed too, so that the time of making its input can be counted); img2pdf
// takes the page files. Each is timed for 200 and 800 pages, the median of RUNS (7), all of them
// taking turns in every run; wall and processor time (user and system, the process's and its
// children's) both. Our writer replaces its file whole and durably: it writes a temporary file,
// syncs it to the disk once at the end, renames it and syncs its folder. tiff2pdf and img2pdf sync
// nothing; tiff2pdf is timed a second time with the same two syncs of its output (made by this
// program after the process ends), which is the line to set ours against. The cost per page and the
// fixed cost of a process follow from the two sizes. A process that only loads the kernel library
// (--start) shows what of the fixed cost is loading. tiffcp takes its turns apart, after the
// others: it runs for seconds, and this machine's host takes back memory left free for a couple of
// seconds, so that the step after such a pause pays several times its own time faulting memory in
// again (the viewer's save below: 20 ms alone, 70-200 ms after tiffcp or a sleep). The steps left
// in the turns last a second at most. Last, our writer in one process with every page changed after
// loading (one pixel set to the colour it has), so that each is decoded and coded again.
//
// The viewer's own path takes its turn too, in two ways. As a whole process, set against tiff2pdf's
// whole process on the same 200 pages (with and without the syncs): this program started again with
// --save, which loads the kernel, opens a published batch holding one document of the 200 pages,
// finds the document and saves it as PDF through the save task on its worker thread, as the
// viewer's "Save as PDF" does (durably, as our writer). And inside this process as inside the
// running viewer, where the batch was opened and the document found once, untimed, as the viewer
// has done before the user saves a hit: each turn makes the document's image list and saves it.
// That figure is in-process by nature and has no peer of its kind here, so it is printed alone.

#include "bench/BenchTiming.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVPDFWriter.h"
#include "foundation/imaging/CQVTiffFile.h"
#include "platform/core/CString.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/output/CIBSImageSource.h"
#include "viewer/output/CSaveAsPDFTask.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFew = 200;
constexpr int kMany = 800;

// Writes the PDF of the page files through our writer; false on failure.
bool WritePdf(const std::string& pdf, char** files, int count, bool change) {
  CQVPDFWriter writer(CString::FromUtf8(pdf).GetString());
  for (int i = 0; i < count; ++i) {
    CQVBitmapHandle bitmap;
    if (!CQVBDEImageFormat::LoadImage(CString::FromUtf8(files[i]).GetString(), bitmap, 1)) return false;
    COLORREF colour = 0;
    if (change && !(bitmap.GetPixelColor(0, 0, colour) && bitmap.SetPixelColor(0, 0, colour))) return false;
    if (!writer._AddImage(bitmap)) return false;
  }
  return writer.Finish() != FALSE;
}

// Opens the published batches below `root` and finds their documents, as the viewer has done
// before the user saves a hit; false when no document is found.
bool OpenPublished(CIBSPlant& plant, const std::string& root) {
  plant.SetOpenMode(CIBSPlant::openFolder, CString::FromUtf8(root).GetString());
  if (!plant.Load()) return false;
  plant.SetDocumentPattern(u"*");
  plant.ClearQuery();
  plant.SetBatchSelection(0, u"");
  int searched = 0, hits = 0;
  plant.Search(searched, hits);
  return hits >= 1;
}

// The viewer's save task, telling its last step: the viewer's progress dialog is woken by the
// task as it ends, while the worker's own wait (WaitForExit) looks only every 100 ms.
class WatchedSave : public CIBSImageListTasks {
public:
  using CIBSImageListTasks::CIBSImageListTasks;
  void WaitForLastStep() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return m_done; });
  }

protected:
  void OnExit() override {
    CIBSImageListTasks::OnExit();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_ended.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_done { false };
};

// Saves the first document found as PDF through the viewer's save task, from its image list on;
// false on failure.
bool SaveDocument(const std::string& pdf, CIBSPlant& plant) {
  CIBSDocumentImages images(plant.GetResult(0));
  WatchedSave task(&images);
  SaveAsPDFOption options;
  options.strPath = CString::FromUtf8(pdf);
  task.SetOptions(options);
  if (!task.Start()) return false;
  task.WaitForLastStep();
  // After its last step the worker only leaves its routine.
  while (!task.IsFinished()) std::this_thread::yield();
  return task.WaitForExit() && task.Succeeded();
}

// A folder of published batches with one batch of one document whose pages are the files.
void PublishDocument(const std::filesystem::path& root, const std::vector<std::string>& pages) {
  const std::filesystem::path batch = root / "batch" / "DOC_CD";
  std::filesystem::create_directories(batch / "Database");
  std::filesystem::create_directories(batch / "DATA/1/00");
  std::ofstream(batch / "Database/indexhdr.dat", std::ios::binary)
      << "\"PUBLISHED INDEX\"\r\n\"Bench\"\r\n2008-02-20\r\nVOL001\r\nPUBLISHER\r\n1\r\n\"Customer\"\r\n";
  std::ofstream(batch / "Database/index.dat", std::ios::binary)
      << "001;1;00001001;B;D;0;0;0;0;0;0;" << pages.size() << ";0;ACME\r\n";
  for (size_t i = 0; i < pages.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "00001%03zu.TIF", i + 1);
    std::filesystem::create_hard_link(pages[i], batch / "DATA/1/00" / name);
  }
}

// Wall and processor seconds (user and system, of this process and the processes it waited for).
struct Cost {
  double wall { 0 };
  double cpu { 0 };
};

double ProcessorSeconds() { return CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN); }

// A step to time: a whole process (a shell command) or work inside this process.
using Step = std::function<bool()>;

Step Command(const std::string& command) {
  return [command] { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; };
}

// The median cost of each step, the steps taking turns run after run so that all meet the same
// load of the machine; negative for one that fails. Before each step, untimed, the output the
// steps share is deleted and what earlier steps wrote synced to the disk: each step writes a new
// file, and none pays for freeing another's file (the steps' outputs differ four times in size)
// or for writing another's data out.
std::vector<Cost> TimeInTurns(const std::vector<Step>& steps, const std::string& output, int runs) {
  std::vector<std::vector<double>> walls(steps.size()), cpus(steps.size());
  for (int run = 0; run < runs; ++run) {
    for (size_t i = 0; i < steps.size(); ++i) {
      std::error_code ignored;
      std::filesystem::remove(output, ignored);
      ::sync();
      const double cpu = ProcessorSeconds();
      const auto start = std::chrono::steady_clock::now();
      const bool ok = steps[i]();
      walls[i].push_back(ok ? Seconds(start) : -1);
      cpus[i].push_back(ProcessorSeconds() - cpu);
    }
  }
  std::vector<Cost> medians;
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool failed = *std::min_element(walls[i].begin(), walls[i].end()) < 0;
    medians.push_back(failed ? Cost { -1, -1 } : Cost { Median(walls[i]), Median(cpus[i]) });
  }
  return medians;
}

// A step and then the file's data and its folder's entry synced to the disk, as our writer ends.
Step Synced(Step step, const std::string& file) {
  return [step, file] {
    if (!step()) return false;
    for (const std::string& path : { file, std::filesystem::path(file).parent_path().string() }) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const bool synced = fd >= 0 && ::fsync(fd) == 0;
      if (fd >= 0) ::close(fd);
      if (!synced) return false;
    }
    return true;
  };
}

struct Line {
  const char* name;
  Cost few;
  Cost many;
};

double PerPage(const Line& line, double Cost::*part) { return (line.many.*part - line.few.*part) / (kMany - kFew); }

void Print(const Line& line, const Line& ours) {
  std::printf("  %-22s %8.3f s %8.3f s   %6.3f ms/page", line.name, line.few.wall, line.many.wall,
              PerPage(line, &Cost::wall) * 1e3);
  std::printf("   %8.3f s %8.3f s   %6.3f ms/page   %6.1f ms fixed", line.few.cpu, line.many.cpu,
              PerPage(line, &Cost::cpu) * 1e3, (line.few.wall - kFew * PerPage(line, &Cost::wall)) * 1e3);
  if (&line != &ours) {
    std::printf("   ours/this per page: wall %.2f, cpu %.2f", PerPage(ours, &Cost::wall) / PerPage(line, &Cost::wall),
                PerPage(ours, &Cost::cpu) / PerPage(line, &Cost::cpu));
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && (std::string(argv[1]) == "--write" || std::string(argv[1]) == "--changed")) {
    return WritePdf(argv[2], argv + 3, argc - 3, std::string(argv[1]) == "--changed") ? 0 : 1;
  }
  // The viewer's save alone, for a profiler: pdf_output --save PUBLISHED-ROOT OUT.pdf
  if (argc == 4 && std::string(argv[1]) == "--save") {
    CIBSPlant plant;
    return OpenPublished(plant, argv[2]) && SaveDocument(argv[3], plant) ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == "--start") return 0;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-pdf-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string source = std::string(QV_TESTDATA_DIR) + "/tiff/G4.TIF";  // 2464 x 3248, 300 dpi

  // The pages as the system stores them, and as multi-page files for tiff2pdf.
  CQVBitmapHandle page;
  CQVTiffFile tiff;
  tiff.SetFileForOperation(CString::FromUtf8(source));
  if (!tiff.DecodeTif(0, page)) return 1;
  std::string few, many;
  std::vector<std::string> fewFiles;
  for (int i = 0; i < kMany; ++i) {
    const std::string file = (dir / ("page" + std::to_string(i) + ".tif")).string();
    if (!CQVBDEImageFormat::CreateImage(CString::FromUtf8(file).GetString(), page)) return 1;
    (i < kFew ? few : many) += " " + file;
    if (i < kFew) fewFiles.push_back(file);
  }
  PublishDocument(dir / "published", fewFiles);
  many = few + many;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string out = (dir / "out.pdf").string();
  const std::string fewTiff = (dir / "few.tif").string(), manyTiff = (dir / "many.tif").string();

  CIBSPlant plant;
  if (!OpenPublished(plant, (dir / "published").string())) return 1;
  const bool haveImg2pdf = std::system("command -v img2pdf >/dev/null 2>&1") == 0;
  // The viewer's save runs between tiff2pdf's synced runs, the line it is set against.
  std::vector<Step> steps { Command(self + " --write " + out + few), Command(self + " --write " + out + many),
                            Command("tiff2pdf -o " + out + " " + fewTiff), Command("tiff2pdf -o " + out + " " + manyTiff),
                            Synced(Command("tiff2pdf -o " + out + " " + fewTiff), out),
                            [&] { return SaveDocument(out, plant); },
                            Synced(Command("tiff2pdf -o " + out + " " + manyTiff), out), Command(self + " --start"),
                            Command("/bin/true"),
                            Command(self + " --save " + (dir / "published").string() + " " + out) };
  if (haveImg2pdf) {
    steps.push_back(Command("img2pdf -o " + out + few));
    steps.push_back(Command("img2pdf -o " + out + many));
  }
  // tiffcp makes tiff2pdf's input; its turns come after the others (see the top).
  const std::vector<Step> making { Command("tiffcp" + few + " " + fewTiff), Command("tiffcp" + many + " " + manyTiff) };
  if (!making[0]() || !making[1]()) return 1;
  const std::vector<Cost> t = TimeInTurns(steps, out, runs);
  const std::vector<Cost> made = TimeInTurns(making, out, runs);
  const Line ours { "our writer", t[0], t[1] }, tiff2pdf { "tiff2pdf", t[2], t[3] }, synced { "tiff2pdf, synced", t[4], t[6] };
  const Cost viewer = t[5], start = t[7], none = t[8];
  const Line tiffcp { "tiffcp (its input)", made[0], made[1] };
  const Line both { "tiffcp + tiff2pdf", { tiffcp.few.wall + tiff2pdf.few.wall, tiffcp.few.cpu + tiff2pdf.few.cpu },
                    { tiffcp.many.wall + tiff2pdf.many.wall, tiffcp.many.cpu + tiff2pdf.many.cpu } };
  const Cost viewerProcess = t[9];
  const Line img2pdf { "img2pdf", haveImg2pdf ? t[10] : Cost { -1, -1 }, haveImg2pdf ? t[11] : Cost { -1, -1 } };
  const auto changedStart = std::chrono::steady_clock::now();
  const bool changedOk = std::system((self + " --changed " + out + few + " >/dev/null 2>&1").c_str()) == 0;
  const double changed = Seconds(changedStart);
  if (ours.few.wall < 0 || ours.many.wall < 0 || tiff2pdf.few.wall < 0 || tiff2pdf.many.wall < 0 || viewer.wall < 0 ||
      viewerProcess.wall < 0 || synced.few.wall < 0 || synced.many.wall < 0) {
    std::fprintf(stderr, "pdf_output: a PDF could not be written\n");
    return 1;
  }

  std::printf("PDF of A4 Group 4 pages, whole processes taking turns, medians of %d runs; wall, then processor time;"
              " machine load: %s\n",
              runs, MachineLoad().c_str());
  std::printf("  %-22s %10s %10s   %13s   %10s %10s   %13s\n", "", "200 pages", "800 pages", "per page", "200 cpu",
              "800 cpu", "cpu per page");
  Print(ours, ours);
  Print(tiff2pdf, ours);
  Print(synced, ours);
  Print(both, ours);
  if (img2pdf.few.wall > 0 && img2pdf.many.wall > 0) Print(img2pdf, ours);
  std::printf("  our writer and the viewer's save sync the file and its folder once at the end; tiff2pdf and img2pdf"
              " sync nothing (\"tiff2pdf, synced\": the same two syncs after it)\n");
  std::printf("  the viewer's save as PDF of a published 200-page document, whole process (start, opening the"
              " batch, finding the document, saving) against tiff2pdf's whole process on the same pages:"
              " %.3f s wall, %.3f s cpu; against tiff2pdf synced %.2f x wall, %.2f x cpu (target: within 1.2 x);"
              " against tiff2pdf without sync %.2f x wall, %.2f x cpu\n",
              viewerProcess.wall, viewerProcess.cpu, viewerProcess.wall / synced.few.wall,
              viewerProcess.cpu / synced.few.cpu, viewerProcess.wall / tiff2pdf.few.wall,
              viewerProcess.cpu / tiff2pdf.few.cpu);
  std::printf("  the same save in-process, as in the running program after the hit was found (no peer of its kind,"
              " so no ratio): %.3f s wall, %.3f s cpu\n",
              viewer.wall, viewer.cpu);
  std::printf("  a process that loads the kernel library and ends: %.1f ms (/bin/true: %.1f ms)\n", start.wall * 1e3,
              none.wall * 1e3);
  if (changedOk) std::printf("  our writer, 200 pages changed after loading (decoded and coded again): %.3f s\n", changed);
  std::filesystem::remove_all(dir);
  return 0;
}
