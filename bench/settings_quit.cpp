// Quitting the viewer after a search: the settings written once as the main frame closes, among
// them one "LastSearchValues" key per index field of the batch searched, and the windows closed.
// One batch whose header names 200, 2,000 and 19,999 fields is searched, then the viewer quits:
//   - first quit: no settings file yet;
//   - next quit: the settings of the first quit loaded at start-up, the same search, saved again,
//     so that every key is found among those already in the file;
//   - next start: those settings loaded (in-process only).
//
// In-process, the search runs through the search command (the query as the new-search dialog
// leaves it when OK is pressed with nothing typed) and the quit is the settings saved. With
// --program the whole program runs on the X display under a window manager (openbox is started
// when the display has none): started with "-M:" on the batch, OK pressed in the new-search
// dialog, the results listed, then Alt+F4 in the main window; the search is timed from Return in
// the new-search dialog to the results window shown, the quit from the key to the process's end
// (xdotool's own start, some milliseconds, included in both).
//
//   settings_quit [RUNS [FIELDS...]]                       medians of RUNS (5) runs
//   settings_quit --program ORBELMAIN [RUNS [FIELDS...]]   medians of RUNS (3); ninja bench_quit
//                                                          runs it on Xvfb

#include "bench/BenchTiming.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"
#include "viewer/search/CSearchCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A batch of `fields` fields and two documents below `root`.
void WriteBatch(const fs::path& root, int fields) {
  fs::create_directories(root / "DOC_CD/Database");
  fs::create_directories(root / "DOC_CD/DATA/0/00");
  std::ofstream header(root / "DOC_CD/Database/indexhdr.dat", std::ios::binary);
  header << "P\r\nFields " << fields << "\r\n3\r\n4\r\n5\r\n" << fields << "\r\n";
  for (int field = 0; field < fields; ++field) header << "Index field " << field << "\r\n";
  std::ofstream index(root / "DOC_CD/Database/index.dat", std::ios::binary);
  for (const char* number : {"10000000", "20000000"}) {
    index << "001;1;" << number << ";B;D;0;0;0;0;0;0;1;0";
    for (int field = 0; field < fields; ++field) index << ";v" << field;
    index << "\r\n";
  }
}

// What the new-search dialog does on OK with nothing typed: a query pair per field of all
// batches, and the last values it hands back.
class OkWithNothingTyped : public CSearchCommandWindows {
public:
  void OnStoreClosed() override {}
  void ClearResults() override {}
  BOOL AskQuery(CIBSPlant& plant, CSearchLastValues& last, BOOL) override {
    if (!plant.Load()) return FALSE;
    CDPXStringList names;
    plant.GetFieldNames(0, u"", names);
    plant.ClearQuery();
    plant.SetDocumentPattern(u"*");
    last.values.clear();
    CString name;
    for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, name);) {
      plant.AddQueryPair(name, u"*");
      last.values.emplace_back(name, CString());
    }
    last.values.emplace_back(CMainSettings::kDocumentKey, CString());
    last.strBatchName.Empty();
    last.bAllBatches = TRUE;
    plant.SetBatchSelection(0, u"All");
    return TRUE;
  }
  void ShowResults(CIBSPlant&) override {}
};

// Searches the batches of `batches` with the settings, as the program does before it quits.
void Search(CMainSettings& settings, const fs::path& batches) {
  settings.m_general.nSearchMode = 2;
  settings.m_general.strPath = CString::FromUtf8(batches.string());
  CIBSPlant plant;
  OkWithNothingTyped windows;
  CSearchCommand command(plant, settings, windows, nullptr);
  if (command.Run() != CSearchCommand::searched || command.GetBatchesSearched() != 1) {
    std::fprintf(stderr, "settings_quit: the search did not run\n");
    std::exit(1);
  }
}

struct Times {
  double firstQuit { 0 }, nextQuit { 0 }, nextStart { 0 };
  size_t keys { 0 };
};

Times Measure(const fs::path& batches, const fs::path& sys) {
  Times times;
  fs::remove_all(sys);
  fs::create_directories(sys);
  const CString folder = CString::FromUtf8(sys.string());
  {
    CMainSettings settings;
    settings.InitSettingsPaths(folder);
    settings.LoadSettings();
    Search(settings, batches);
    times.keys = settings.m_lastSearchValues.size();
    const auto start = std::chrono::steady_clock::now();
    if (!settings.SaveSettings()) std::exit(1);
    times.firstQuit = Seconds(start);
  }
  CMainSettings settings;
  settings.InitSettingsPaths(folder);
  auto start = std::chrono::steady_clock::now();
  settings.LoadSettings();
  times.nextStart = Seconds(start);
  Search(settings, batches);
  start = std::chrono::steady_clock::now();
  if (!settings.SaveSettings()) std::exit(1);
  times.nextQuit = Seconds(start);
  return times;
}

// ---- the whole program ------------------------------------------------------------------------

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Xdotool(const std::string& arguments) {
  std::string output;
  Run("xdotool " + arguments + " 2>/dev/null", output);
  return output;
}

// The first visible window of the process with exactly that title, once it shows (empty after
// `seconds`, or when the process has ended).
std::string WaitForWindow(pid_t pid, const std::string& title, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
    const std::string found =
        Xdotool("search --all --onlyvisible --pid " + std::to_string(pid) + " --name " + Quoted("^" + title + "$"));
    if (!found.empty()) return found.substr(0, found.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// An application folder of its own for the program: a copy of it beside links to its libraries
// and language files, and the folders its settings and registry go to.
struct Installation {
  fs::path folder;
  fs::path program;
  std::vector<std::string> environment;

  Installation(const fs::path& root, const fs::path& orbelMain) : folder(root / "app"), program(folder / "OrbelMain") {
    fs::create_directories(folder);
    fs::copy_file(orbelMain, program);
    for (const auto& entry : fs::directory_iterator(orbelMain.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".so") != std::string::npos || name.ends_with(".drs") || name.ends_with(".DLL"))
        fs::create_symlink(entry.path(), folder / name);
    }
    for (const char* sub : {"home", "runtime", "registry"}) fs::create_directories(root / sub);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    environment = {"DISPLAY=" + std::string(getenv("DISPLAY")), "HOME=" + (root / "home").string(),
                   "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "QV_REGISTRY_DIR=" + (root / "registry").string(),
                   "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "QT_QPA_PLATFORM=xcb", "NO_AT_BRIDGE=1"};
    if (const char* cookies = getenv("XAUTHORITY")) environment.push_back("XAUTHORITY=" + std::string(cookies));
  }

  // Forgets the settings of earlier runs.
  void ForgetSettings() const { fs::remove_all(folder / "Workstation"); }
};

// What one run of the program took: the seconds from Return in the new-search dialog to the
// results shown, and from Alt+F4 to the end of the process.
struct ProgramTimes {
  double search { 0 };
  double quit { 0 };
};

// One run of the program: started on the profile, the query confirmed, the results shown, then
// Alt+F4 (none when a step failed).
std::optional<ProgramTimes> QuitAfterSearch(const Installation& installation, const fs::path& profile) {
  const pid_t pid = StartQuietly({installation.program.string(), "-M:" + profile.string()}, installation.environment);
  if (pid < 0) return std::nullopt;
  const auto fail = [pid](const char* step) -> std::optional<ProgramTimes> {
    std::fprintf(stderr, "settings_quit: %s\n", step);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  };
  const std::string main = WaitForWindow(pid, "Seek and Show", 60);
  const std::string query = WaitForWindow(pid, "New search", 60);
  if (main.empty() || query.empty()) return fail("the new-search dialog did not show");
  Xdotool("windowactivate --sync " + query);
  ProgramTimes times;
  const auto searched = std::chrono::steady_clock::now();
  Xdotool("key Return");
  if (WaitForWindow(pid, "Search results", 600).empty()) return fail("the results did not show");
  times.search = Seconds(searched);
  // The results are drawn and the events of their showing handled before the quit.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  Xdotool("windowactivate --sync " + main);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  Xdotool("key alt+F4");
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
      times.quit = Seconds(start);
      return times;
    }
    if (Seconds(start) > 120) return fail("the program did not end after Alt+F4");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int MeasureProgram(const fs::path& orbelMain, int runs, const std::vector<int>& sizes, const fs::path& folder) {
  if (!getenv("DISPLAY")) {
    std::fprintf(stderr, "settings_quit: --program needs an X display (ninja bench_quit runs it on Xvfb)\n");
    return 2;
  }
  const WindowManager manager(folder.string());
  if (!WindowManager::OnDisplay()) {
    std::fprintf(stderr, "settings_quit: openbox did not start (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  const Installation installation(folder, orbelMain);
  std::printf("the whole program under a window manager, Alt+F4 after a search of one batch; medians of %d runs\n", runs);
  std::printf("load %s\n", MachineLoad().c_str());
  std::printf("%8s  %12s  %12s  %12s\n", "fields", "search", "first quit", "next quit");
  int failed = 0;
  for (const int fields : sizes) {
    const fs::path batch = folder / std::to_string(fields) / "batch";
    WriteBatch(batch, fields);
    const fs::path profile = folder / std::to_string(fields) / "batch.ini";
    std::ofstream(profile, std::ios::binary) << "[Orbel]\r\nRoot = " << batch.string() << "\r\nIndex = "
                                             << (batch / "DOC_CD/Database/index.dat").string() << "\r\nIndexHdr = "
                                             << (batch / "DOC_CD/Database/indexhdr.dat").string() << "\r\n";
    std::vector<double> search, first, next;
    for (int run = 0; run < runs; ++run) {
      installation.ForgetSettings();
      const std::optional<ProgramTimes> a = QuitAfterSearch(installation, profile);
      const std::optional<ProgramTimes> b = a ? QuitAfterSearch(installation, profile) : std::nullopt;
      if (!a || !b) {
        ++failed;
        continue;
      }
      search.push_back(a->search);
      search.push_back(b->search);
      first.push_back(a->quit);
      next.push_back(b->quit);
    }
    std::printf("%8d  %9.0f ms  %9.0f ms  %9.0f ms\n", fields, Median(search) * 1e3, Median(first) * 1e3, Median(next) * 1e3);
    std::fflush(stdout);
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path orbelMain;
  if (argc > 2 && std::strcmp(argv[1], "--program") == 0) {
    orbelMain = fs::absolute(argv[2]);
    argv += 2;
    argc -= 2;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : orbelMain.empty() ? 5 : 3;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {200, 2000, 19999};
  std::error_code error;
  std::string folder = (fs::temp_directory_path(error) / "qv-quit-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  if (!orbelMain.empty()) {
    const int status = MeasureProgram(orbelMain, runs, sizes, folder);
    fs::remove_all(folder, error);
    return status;
  }

  std::printf("quitting after a search of one batch; medians of %d runs\n", runs);
  std::printf("%8s  %8s  %12s  %12s  %12s  %14s\n", "fields", "keys", "first quit", "next quit", "next start",
              "next quit/key");
  for (const int fields : sizes) {
    const fs::path batches = fs::path(folder) / std::to_string(fields);
    WriteBatch(batches / "batch", fields);
    std::vector<double> first, next, start;
    Times last;
    for (int run = 0; run < runs; ++run) {
      last = Measure(batches, fs::path(folder) / "Sys");
      first.push_back(last.firstQuit);
      next.push_back(last.nextQuit);
      start.push_back(last.nextStart);
    }
    std::printf("%8d  %8zu  %9.1f ms  %9.1f ms  %9.1f ms  %11.2f us\n", fields, last.keys, Median(first) * 1e3,
                Median(next) * 1e3, Median(start) * 1e3, Median(next) * 1e6 / static_cast<double>(last.keys));
    std::fflush(stdout);
  }
  fs::remove_all(folder, error);
  return 0;
}
