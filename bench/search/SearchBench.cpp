// How fast the viewer searches a large set of published batches, and what the search costs in
// memory, set against grep over the same index files:
//
//   qv_search_bench FOLDER [HELD_OUT_FOLDER] [RUNS]
//
// FOLDER holds batch roots (the large sample set); HELD_OUT_FOLDER a set made the same way from
// another seed. The bench's own narrow query (Customer = m*gmbh, City = z?rich*) runs over FOLDER;
// over the held-out set it runs beside two broad queries (a third and a quarter of the lines hit)
// that no part of the search was tuned for.
//
// A first search is a whole process, as a user meets it: start, open the batches, search, end.
// Its peer is a whole process too: a case-insensitive grep anchored to the same fields, which
// counts the same hits. The two take turns, so that both meet the same load; each figure is the
// median of RUNS (7) runs, wall time beside processor time (user and system) and the peak
// resident size. The search reads the batches side by side on as many processors as there are
// batches, grep one file after another; the two also take turns held to one and the same
// processor, where that does not help. The memory target is set against the index files; the process's peak also
// holds the program and its libraries, the heap figure only what the search left loaded.
// Warm searches (each still reads every index afresh) time the search call alone, in one process.
// The results' digest lets two builds be compared.

#include "bench/BenchTiming.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSPlant.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A query and the extended regular expression that finds the same lines: the Customer value is
// the 14th field, City the 18th, Department the 19th. grep reads bytes (its fastest way); one
// character beyond ASCII is taken as one or two bytes, which counts the same hits here.
struct Query {
  const char* name;
  bool broad;
  std::vector<std::pair<const char16_t*, const char16_t*>> pairs;
  const char* grep;
};

const Query kQueries[] = {
    {"Customer = m*gmbh, City = z?rich*", false, {{u"Customer", u"m*gmbh"}, {u"City", u"z?rich*"}},
     "^([^;]*;){13}m[^;]*gmbh;([^;]*;){3}z(.|..)rich[^;]*(;|$)"},
    {"Department = *al*", true, {{u"Department", u"*al*"}}, "^([^;]*;){18}[^;]*al[^;]*(;|$)"},
    {"City = ?er*", true, {{u"City", u"?er*"}}, "^([^;]*;){17}.er[^;]*(;|$)"},
};

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

bool Open(CIBSPlant& plant, const std::string& folder, const Query& query) {
  plant.SetOpenMode(CIBSPlant::openFolder, CString::FromUtf8(folder));
  if (!plant.Load()) return false;
  plant.SetDocumentPattern(u"*");
  for (const auto& [name, value] : query.pairs) plant.AddQueryPair(name, value);
  plant.SetBatchSelection(0, u"");
  return true;
}

// FNV-1a over every result's batch, number and values.
unsigned long long Digest(const CIBSPlant& plant) {
  unsigned long long hash = 14695981039346656037ull;
  const auto add = [&hash](const CString& text) {
    for (unsigned char ch : text.ToUtf8() + '\n') hash = (hash ^ ch) * 1099511628211ull;
  };
  CString text;
  for (int i = 0; i < plant.GetResultCount(); ++i) {
    const CIBSDocument* document = plant.GetResult(i);
    document->GetBatch()->GetBatchName(text);
    add(text);
    document->GetDocumentNumber(text);
    add(text);
    for (int field = 0; field < document->GetValueCount(); ++field) {
      document->GetValue(field, text);
      add(text);
    }
  }
  return hash;
}

// The child: one search in a fresh process; prints hits, the heap it left in use and, asked for
// it, the results' digest (which reads every hit's values, so it is left out of the timed runs).
int FirstSearch(const std::string& folder, int query, bool digest) {
  if (query < 0 || query >= static_cast<int>(std::size(kQueries))) return 2;
  const size_t heapBefore = HeapInUse();
  CIBSPlant plant;
  if (!Open(plant, folder, kQueries[query])) return 1;
  int searched = 0, hits = 0;
  plant.Search(searched, hits);
  const size_t heap = HeapInUse() - heapBefore;
  std::printf("%d %zu %016llx\n", hits, heap, digest ? Digest(plant) : 0ull);
  return 0;
}

struct Costs {
  std::vector<double> wall, cpu, peak, oneWall;
  // A run held to one processor counts for the wall time on one processor alone.
  void Add(const ProcessCost& cost, bool alone) {
    if (alone) {
      oneWall.push_back(cost.wall);
      return;
    }
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
    peak.push_back(cost.peakMB);
  }
};

// First searches of one query over one set, taking turns with grep; false when either failed.
bool Compare(const std::string& self, const std::string& set, const std::string& folder, int queryIndex, int runs) {
  const Query& query = kQueries[queryIndex];
  const IndexFiles files = FindIndexFiles(folder);
  if (files.arguments.empty()) {
    std::fprintf(stderr, "qv_search_bench: no published batches in %s\n", folder.c_str());
    return false;
  }
  const std::string ours = "'" + self + "' --first '" + folder + "' " + std::to_string(queryIndex);
  const std::string grep = "LC_ALL=C grep -ciE '" + std::string(query.grep) + "'" + files.arguments;
  std::string output;
  int hits = -1;
  char digest[20] = "";
  size_t heap = 0;
  long long grepHits = -1;
  Costs our, their;
  // One run of each warms the file cache first; ours gives the digest then.
  RunProcess(ours + " digest", output);
  std::sscanf(output.c_str(), "%*d %*u %19s", digest);
  RunProcess(grep, output);
  const int processor = LastProcessor();
  for (int run = 0; run < runs; ++run) {
    // Who goes first changes from run to run; every run goes once on all processors, once on one.
    for (int turn = 0; turn < 4; ++turn) {
      const bool alone = turn >= 2;
      const int on = alone ? processor : -1;
      if ((turn % 2 == 0) == (run % 2 == 0)) {
        const ProcessCost cost = RunProcess(ours, output, on);
        if (cost.wall < 0 || std::sscanf(output.c_str(), "%d %zu", &hits, &heap) != 2) {
          std::fprintf(stderr, "qv_search_bench: the search failed: %s\n", ours.c_str());
          return false;
        }
        our.Add(cost, alone);
      } else {
        const ProcessCost cost = RunProcess(grep, output, on);
        // grep answers 1 when nothing matched; its counts are still there.
        grepHits = SumOfCounts(output);
        their.Add(cost, alone);
      }
    }
  }
  const double wall = Median(our.wall), grepWall = Median(their.wall);
  const double cpu = Median(our.cpu), grepCpu = Median(their.cpu);
  const double indexMB = static_cast<double>(files.bytes) / 1e6;
  std::printf("%s set, %s query: %s\n", set.c_str(), query.broad ? "broad" : "narrow", query.name);
  std::printf("  hits:          %d, digest %s; grep %lld%s\n", hits, digest, grepHits, grepHits == hits ? " (the same)" : " (NOT the same)");
  std::printf("  first search:  %7.1f ms wall, %7.1f ms processor, peak %6.1f MB  (whole process)\n", wall * 1e3, cpu * 1e3,
              Median(our.peak));
  std::printf("  grep:          %7.1f ms wall, %7.1f ms processor, peak %6.1f MB  (whole process)\n", grepWall * 1e3,
              grepCpu * 1e3, Median(their.peak));
  std::printf("  ours / grep:   %7.2f wall (target: %s or less), %.2f processor (target: 2 or less)\n", wall / grepWall,
              query.broad ? "1.2" : "1.1", cpu / grepCpu);
  std::printf("  on processor %d alone: %.1f ms wall, grep %.1f ms; %.2f times\n", processor, Median(our.oneWall) * 1e3,
              Median(their.oneWall) * 1e3, Median(our.oneWall) / Median(their.oneWall));
  std::printf("  memory:        peak %.2f times the index files (%.1f MB), heap after the search %.2f times (target: 1.5 or less)\n",
              Median(our.peak) / indexMB, indexMB, static_cast<double>(heap) / 1e6 / indexMB);
  return true;
}

// Warm searches in this process: the search call alone, every index read afresh.
void Warm(const std::string& folder, int runs) {
  CIBSPlant plant;
  if (!Open(plant, folder, kQueries[0])) return;
  int searched = 0, hits = 0;
  plant.Search(searched, hits);
  std::vector<double> warm;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    plant.Search(searched, hits);
    warm.push_back(Seconds(start));
  }
  long long documents = 0;
  for (int i = 0; i < plant.GetBatchCount(); ++i) documents += plant.GetBatch(i)->GetDocumentCount();
  std::printf("warm search, own set, narrow query: %.1f ms, the search call alone (%lld lines in %d batches, %d hits)\n",
              Median(warm) * 1e3, documents, searched, hits);
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--first") return FirstSearch(argv[2], std::atoi(argv[3]), argc == 5);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_search_bench FOLDER [HELD_OUT_FOLDER] [RUNS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string heldOut = argc > 2 ? argv[2] : "";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  std::printf("machine load before: %s\n", MachineLoad().c_str());
  bool ok = Compare(self, "own", folder, 0, runs);
  if (!heldOut.empty()) {
    for (int query = 0; query < static_cast<int>(std::size(kQueries)); ++query) ok = Compare(self, "held-out", heldOut, query, runs) && ok;
  }
  Warm(folder, runs);
  std::printf("machine load after:  %s\n", MachineLoad().c_str());
  return ok ? 0 : 1;
}
