// One page of about 4,000 unknown tags (tests/data/faults/unknown-tags-4000.tif) read by the
// TIFF layer and the stored-image loader against tiffinfo on the same file: whole processes both
// (ours is this program started again with --op N FILE), taking turns, best of five runs each,
// printed as ratios. Every operation should parse the page once, so none should take much more
// than tiffinfo does.

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVTiffFile.h"
#include "platform/core/CString.h"

#include "bench/BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;

struct Operation {
  const char* name;
  std::function<bool(const CString& path)> run;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations {
    { "stored image, full size", [](const CString& path) { CQVBitmapHandle b; return CQVBDEImageFormat::LoadImage(path.GetString(), b, 1) != FALSE; } },
    { "stored image, reduced", [](const CString& path) { CQVBitmapHandle b; return CQVBDEImageFormat::LoadImage(path.GetString(), b, 2) != FALSE; } },
    { "page decoded", [](const CString& path) { CQVTiffFile t; t.SetFileForOperation(path); CQVBitmapHandle b; return t.DecodeTif(0, b) != FALSE; } },
    { "page facts", [](const CString& path) { CQVTiffFile t; t.SetFileForOperation(path); tagTiffImageInfo i; return t.GetTiffImageInfo(i) != FALSE; } },
    { "tag list", [](const CString& path) {
        CQVTiffFile t;
        t.SetFileForOperation(path);
        DWORD next = 0;
        CArray<tagTiffTagInfo> tags;
        const BOOL ok = t.GetTagList(WORD(0), next, tags);
        CQVTiffFile::FreeTagInfoArray(tags);
        return ok != FALSE;
      } },
  };
  return operations;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--op") {
    const size_t n = static_cast<size_t>(std::atoi(argv[2]));
    return n < Operations().size() && Operations()[n].run(CString::FromUtf8(argv[3])) ? 0 : 1;
  }
  const std::string file = std::string(QV_SOURCE_DIR) + "/foundation/imaging/tests/data/faults/unknown-tags-4000.tif";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string peer = "tiffinfo '" + file + "' >/dev/null 2>&1";
  std::vector<std::string> ours;
  for (size_t n = 0; n < Operations().size(); ++n) ours.push_back("'" + self + "' --op " + std::to_string(n) + " '" + file + "'");
  // Best of the runs, tiffinfo's turn before each of ours.
  std::vector<double> best(ours.size(), 1e9);
  double peerBest = 1e9;
  bool failed = false;
  for (int run = 0; run < kRuns; ++run) {
    for (size_t n = 0; n < ours.size(); ++n) {
      std::string output;
      const ProcessCost theirs = RunProcess(peer, output), mine = RunProcess(ours[n], output);
      failed = failed || theirs.wall < 0 || mine.wall < 0;
      peerBest = std::min(peerBest, theirs.wall);
      best[n] = std::min(best[n], mine.wall);
    }
  }
  if (failed) {
    std::printf("a run failed\n");
    return 1;
  }
  std::printf("whole processes taking turns, best of %d runs (wall); machine load: %s\n", kRuns, MachineLoad().c_str());
  std::printf("tiffinfo                      %7.3f s\n", peerBest);
  for (size_t n = 0; n < ours.size(); ++n)
    std::printf("%-29s %7.3f s  %5.2f x tiffinfo\n", Operations()[n].name, best[n], best[n] / peerBest);
  return 0;
}
