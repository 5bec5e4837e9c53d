// How fast the viewer searches a large set of published batches, and what the search costs in
// memory, set against grep over the same index files:
//
//   qv_search_bench [--runs N] FOLDER [HELD_OUT_FOLDER [WIDE_FOLDER]]
//
// FOLDER holds batch roots (the large sample set: six fields, about 108 bytes a line);
// HELD_OUT_FOLDER a set made the same way from another seed; WIDE_FOLDER a set of another shape
// from a third seed (qv_batchgen --set wide: three batches of unequal size, thirty fields with long
// free text beyond ASCII, about 670 bytes a line). The bench's own narrow query (Customer =
// m*gmbh, City = z?rich*) runs over FOLDER; over the held-out sets narrow and broad queries run
// that no part of the search was tuned for.
//
// A first search is a whole process, as a user meets it: start, open the batches, search, end.
// Its peer is a whole process too: a case-insensitive grep anchored to the same fields, which
// counts the same hits (the bench checks it). The two take turns, so that both meet the same load;
// each figure is the median of N (7) runs, wall time beside processor time (user and system) and
// the peak resident size. The search reads the batches side by side on as many processors as
// there are batches, grep one file after another; the two also take turns held to one and the
// same processor, where that does not help. The memory target is set against the index files;
// the process's peak also holds the program and its libraries, the resident growth only what the
// search left in memory (counted in pages the process touched, not in what it asked for: the
// stores ask for whole blocks and fill them as they go). Warm searches (each still reads every
// index afresh) time the search call alone, in one process. The results' digest lets two builds
// be compared.

#include "bench/BenchTiming.h"
#include "bench/search/SearchQueries.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSPlant.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The queries of a kind of set: "six" or "wide".
const std::vector<BenchQuery>& QueriesOf(const std::string& kind) { return kind == "wide" ? WideQueries() : SixFieldQueries(); }

// The process's resident size in bytes.
size_t Resident() {
  size_t pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

bool Open(CIBSPlant& plant, const std::string& folder, const BenchQuery& query) {
  plant.SetOpenMode(CIBSPlant::openFolder, CString::FromUtf8(folder));
  if (!plant.Load()) return false;
  plant.SetDocumentPattern(u"*");
  for (const auto& [name, value] : query.pairs) plant.AddQueryPair(CString::FromUtf8(name), CString::FromUtf8(value));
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

// The child: one search in a fresh process; prints hits, the memory it left resident and, asked for
// it, the results' digest (which reads every hit's values, so it is left out of the timed runs).
int FirstSearch(const std::string& kind, const std::string& folder, int query, bool digest) {
  const std::vector<BenchQuery>& queries = QueriesOf(kind);
  if (query < 0 || query >= static_cast<int>(queries.size())) return 2;
  const size_t residentBefore = Resident();
  CIBSPlant plant;
  if (!Open(plant, folder, queries[static_cast<size_t>(query)])) return 1;
  int searched = 0, hits = 0;
  plant.Search(searched, hits);
  const size_t grown = Resident() - residentBefore;
  std::printf("%d %zu %016llx\n", hits, grown, digest ? Digest(plant) : 0ull);
  return 0;
}

// Runs on all processors, and held to one.
struct Costs {
  std::vector<double> wall, cpu, peak, oneWall, oneCpu;
  void Add(const ProcessCost& cost, bool alone) {
    if (alone) {
      oneWall.push_back(cost.wall);
      oneCpu.push_back(cost.cpu);
      return;
    }
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
    peak.push_back(cost.peakMB);
  }
};

// A set to measure: its name, the kind of its queries, its folder and which of them run.
struct Set {
  std::string name;
  std::string kind;
  std::string folder;
  bool allQueries { true };
};

// First searches of one query over one set, taking turns with grep; false when either failed or
// their counts differ.
bool Compare(const std::string& self, const Set& set, int queryIndex, int runs) {
  const BenchQuery& query = QueriesOf(set.kind)[static_cast<size_t>(queryIndex)];
  BenchSet files;
  std::string grep, error;
  if (!ReadBenchSet(set.folder, files, error) || !BenchGrepCommand(files, query, grep, error)) {
    std::fprintf(stderr, "qv_search_bench: %s\n", error.c_str());
    return false;
  }
  const std::string ours = "'" + self + "' --first " + set.kind + " '" + set.folder + "' " + std::to_string(queryIndex);
  std::string output;
  int hits = -1;
  char digest[20] = "";
  size_t grown = 0;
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
        if (cost.wall < 0 || std::sscanf(output.c_str(), "%d %zu", &hits, &grown) != 2) {
          std::fprintf(stderr, "qv_search_bench: the search failed: %s\n", ours.c_str());
          return false;
        }
        our.Add(cost, alone);
      } else {
        const ProcessCost cost = RunProcess(grep, output, on);
        if (cost.wall < 0) {
          std::fprintf(stderr, "qv_search_bench: grep failed: %s\n", grep.c_str());
          return false;
        }
        grepHits = BenchSumOfCounts(output);
        their.Add(cost, alone);
      }
    }
  }
  const double wall = Median(our.wall), grepWall = Median(their.wall);
  const double cpu = Median(our.cpu), grepCpu = Median(their.cpu);
  const double oneWall = Median(our.oneWall), grepOneWall = Median(their.oneWall);
  const double oneCpu = Median(our.oneCpu), grepOneCpu = Median(their.oneCpu);
  const double indexMB = static_cast<double>(files.bytes) / 1e6;
  std::printf("%s set, %s query: %s\n", set.name.c_str(), query.broad ? "broad" : "narrow", query.name);
  std::printf("  hits:          %d, digest %s; grep %lld%s\n", hits, digest, grepHits, grepHits == hits ? " (the same)" : " (NOT the same)");
  std::printf("  first search:  %7.1f ms wall, %7.1f ms processor, peak %6.1f MB  (whole process, all processors)\n", wall * 1e3,
              cpu * 1e3, Median(our.peak));
  std::printf("  grep:          %7.1f ms wall, %7.1f ms processor, peak %6.1f MB  (whole process, all processors)\n",
              grepWall * 1e3, grepCpu * 1e3, Median(their.peak));
  std::printf("  ours / grep:   %7.2f wall (target: %s or less), %.2f processor (target: 2 or less)\n", wall / grepWall,
              query.broad ? "1.2" : "1.1", cpu / grepCpu);
  std::printf("  on processor %d alone: first search %.1f ms wall, %.1f ms processor; grep %.1f ms wall, %.1f ms processor\n",
              processor, oneWall * 1e3, oneCpu * 1e3, grepOneWall * 1e3, grepOneCpu * 1e3);
  std::printf("  ours / grep on one processor: %.2f wall, %.2f processor (target: 1.5 or less)\n", oneWall / grepOneWall,
              oneCpu / grepOneCpu);
  std::printf("  memory:        peak %.2f times the index files (%.1f MB), resident growth in the search %.2f times (target: 1.5 or less)\n",
              Median(our.peak) / indexMB, indexMB, static_cast<double>(grown) / 1e6 / indexMB);
  return grepHits == hits;
}

// Warm searches in this process: the search call alone, every index read afresh.
void Warm(const std::string& folder, int runs) {
  CIBSPlant plant;
  if (!Open(plant, folder, SixFieldQueries()[0])) return;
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
  if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--first") return FirstSearch(argv[2], argv[3], std::atoi(argv[4]), argc == 6);
  int runs = 7;
  std::vector<std::string> folders;
  if (!ReadSetArguments(argc, argv, "qv_search_bench", runs, folders)) return 2;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<Set> sets = {{"own", "six", folders[0], false}};
  if (folders.size() > 1) sets.push_back({"held-out", "six", folders[1]});
  if (folders.size() > 2) sets.push_back({"wide held-out", "wide", folders[2]});

  std::printf("machine load before: %s\n", MachineLoad().c_str());
  std::printf("timed: the first search is the whole process '%s --first KIND FOLDER QUERY' (start, open the batches, read\n"
              "and search every index, print the count, end); grep is the whole process 'sh -c \"LC_ALL=C grep -ciE REGEX\n"
              "INDEX FILES\"'; they take turns, %d runs each, medians\n",
              self.c_str(), runs);
  bool ok = true;
  for (const Set& set : sets) {
    const int count = set.allQueries ? static_cast<int>(QueriesOf(set.kind).size()) : 1;
    for (int query = 0; query < count; ++query) ok = Compare(self, set, query, runs) && ok;
  }
  Warm(folders[0], runs);
  std::printf("machine load after:  %s\n", MachineLoad().c_str());
  return ok ? 0 : 1;
}
