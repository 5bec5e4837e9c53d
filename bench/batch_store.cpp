// Dense renumbering of the batch store against the shell: inserting a document at the front of a
// batch of 10,000 documents (every document renamed one up), and moving a page from one document
// of 5,000 pages to the front of another of 5,000 (the target's pages shift up, the source's close
// up: 10,000 renames), each against a shell loop that `mv`s the same number of folders one by one.
// Both sides are whole processes (the store's is this program started again with --insert or
// --move), taking turns over ROUNDS (3) rounds on folders made afresh, who goes first alternating;
// medians. Ratios above 1 mean the store is faster.
//
//   batch_store [ROUNDS]
//   batch_store --insert|--move FOLDER   (the measured process)

#include "batchstore/CQVBDEFS.h"
#include "bench/BenchTiming.h"
#include "platform/core/paths.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr unsigned kDocuments = 10000, kPages = 5000;

std::string Name(unsigned id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08u", id);
  return text;
}

void MakeFolders(const std::filesystem::path& parent, unsigned count) {
  std::filesystem::create_directories(parent);
  for (unsigned id = 1; id <= count; ++id) std::filesystem::create_directory(parent / Name(id));
}

// The shell loop that renames folders count..1 of the parent one up, one `mv` each.
std::string ShellLoop(const std::filesystem::path& parent, unsigned count) {
  const std::filesystem::path script = parent.parent_path() / "rename.sh";
  if (std::FILE* file = std::fopen(script.c_str(), "w")) {
    std::fprintf(file,
                 "cd '%s' || exit 1\n"
                 "for i in $(seq %u -1 1); do\n"
                 "  printf -v a %%08d $i; printf -v b %%08d $((i+1)); mv \"$a\" \"$b\" || exit 1\n"
                 "done\n",
                 parent.c_str(), count);
    std::fclose(file);
  }
  return "bash '" + script.string() + "'";
}

// The measured process of the store: the operation on the batch "B1" below the folder.
int StoreProcess(const std::string& operation, const std::string& folder) {
  CQVBDEFS store;
  store.GetHelper().SetJobRootDir(PathFromNative(folder));
  store.GetHelper().SetActiveBatch(u"B1");
  const BOOL ok = operation == "--insert" ? store.InsertDocument(1) : store.MovePageAsFirstPage(1, 1, 2);
  return ok ? 0 : 1;
}

// Rounds of the store's process and the mv loop taking turns on folders made afresh; prints the
// medians.
void Compare(const char* what, const std::string& operation, const std::filesystem::path& dir, int rounds) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<double> store, shell;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    for (int turn = 0; turn < 2 && ok; ++turn) {
      const bool storeNow = (turn == 0) == (round % 2 == 0);
      std::filesystem::remove_all(dir);
      std::string command;
      if (storeNow) {
        if (operation == "--insert") {
          MakeFolders(dir / "B1", kDocuments);
        } else {
          MakeFolders(dir / "B1" / Name(1), kPages);
          MakeFolders(dir / "B1" / Name(2), kPages);
        }
        command = "'" + self + "' " + operation + " '" + dir.string() + "'";
      } else {
        const unsigned count = operation == "--insert" ? kDocuments : 2 * kPages;
        MakeFolders(dir / "shell", count);
        command = ShellLoop(dir / "shell", count);
      }
      ::sync();
      std::string output;
      const ProcessCost cost = RunProcess(command, output);
      ok = cost.wall >= 0;
      (storeNow ? store : shell).push_back(cost.wall);
    }
  }
  if (!ok) {
    std::printf("%-52s failed\n", what);
    return;
  }
  std::printf("%-52s store %8.3f s   mv loop %8.3f s   ratio %6.1f\n", what, Median(store), Median(shell),
              Median(shell) / Median(store));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::string(argv[1]) == "--insert" || std::string(argv[1]) == "--move"))
    return StoreProcess(argv[1], argv[2]);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv-batch-bench-" + std::to_string(::getpid()));
  std::printf("whole processes taking turns, medians of %d rounds (wall); machine load: %s\n", rounds,
              MachineLoad().c_str());
  Compare("insert a document before 10,000", "--insert", dir, rounds);
  Compare("move a page across documents (10,000 renames)", "--move", dir, rounds);
  std::filesystem::remove_all(dir);
  return 0;
}
