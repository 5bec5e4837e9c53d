// The viewer's start to its first window, against evince (and eog when installed): whole
// processes taking turns on one X display without a window manager. Each run starts the program
// and watches the display: the time to its first top-level window mapped, and to the first drawing
// reported in a mapped window (the Damage extension; for a program whose windows have a background
// the server's fill counts as drawing). Processor time of the program's threads until then is
// given beside. The program is then ended and the next one starts. Medians of RUNS (11) turns;
// every program runs with a home, runtime and registry folder of its own, without the desktop's
// accessibility bus.
//
//   viewer_start ORBELMAIN [RUNS]   (needs DISPLAY; ninja -C build bench_start runs it on Xvfb)

#include "bench/BenchTiming.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time of all the process's threads so far, in milliseconds.
double ThreadsCpu(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += ns / 1e6;
  }
  return total;
}

struct Start {
  double mapped {};   // milliseconds from the start to the first window mapped
  double painted {};  // ... to the first drawing in it
  double cpu {};      // processor milliseconds of the program until then
};

class Watcher {
public:
  Watcher() : m_display(XOpenDisplay(nullptr)) {
    if (!m_display) return;
    int error = 0;
    if (!XDamageQueryExtension(m_display, &m_damageEvent, &error)) {
      XCloseDisplay(m_display);
      m_display = nullptr;
      return;
    }
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });  // windows may go while watched
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
  }
  ~Watcher() {
    if (m_display) XCloseDisplay(m_display);
  }
  bool ok() const { return m_display != nullptr; }

  // Starts the command and waits for its first window to be mapped and drawn in; ends it after.
  std::optional<Start> Run(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
    Drain();
    const auto start = Clock::now();
    const pid_t pid = StartQuietly(command, environment);
    if (pid < 0) return std::nullopt;
    std::optional<Start> result = Watch(start, pid);
    kill(pid, SIGTERM);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return std::nullopt;
    for (Damage damage : m_damages) XDamageDestroy(m_display, damage);
    m_damages.clear();
    XSync(m_display, False);
    return result;
  }

private:
  std::optional<Start> Watch(Clock::time_point start, pid_t pid) {
    std::set<Window> mapped;
    Start result;
    bool isMapped = false;
    const auto deadline = start + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (!XPending(m_display)) {
        pollfd fd {ConnectionNumber(m_display), POLLIN, 0};
        poll(&fd, 1, 50);
        if (waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
        continue;
      }
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type == CreateNotify && !event.xcreatewindow.override_redirect) {
        m_damages.push_back(XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty));
      } else if (event.type == MapNotify && !event.xmap.override_redirect) {
        mapped.insert(event.xmap.window);
        if (!isMapped) result.mapped = Milliseconds(Clock::now() - start);
        isMapped = true;
      } else if (event.type == m_damageEvent + XDamageNotify) {
        const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        XDamageSubtract(m_display, damage->damage, None, None);
        if (mapped.count(damage->drawable)) {
          result.painted = Milliseconds(Clock::now() - start);
          result.cpu = ThreadsCpu(pid);
          return result;
        }
      }
    }
    return std::nullopt;
  }

  void Drain() {
    XSync(m_display, False);
    while (XPending(m_display)) {
      XEvent event;
      XNextEvent(m_display, &event);
    }
  }

  ::Display* m_display {};
  int m_damageEvent {};
  std::vector<Damage> m_damages;
};

std::string Which(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (access((dir + name).c_str(), X_OK) == 0) return dir + name;
  }
  return {};
}

struct Program {
  std::string name;
  std::vector<std::string> command;
  std::vector<Start> starts;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ORBELMAIN [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  Watcher display;
  if (!display.ok()) {
    std::fprintf(stderr, "no X display with the Damage extension (DISPLAY=%s)\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 1;
  }
  char folder[] = "/tmp/qv-start-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string root = folder;
  for (const char* sub : {"/home", "/runtime", "/registry"}) std::filesystem::create_directory(root + sub);
  std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
  std::vector<std::string> environment {
      "DISPLAY=" + std::string(getenv("DISPLAY")), "HOME=" + root + "/home", "XDG_RUNTIME_DIR=" + root + "/runtime",
      "QV_REGISTRY_DIR=" + root + "/registry", "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "QT_QPA_PLATFORM=xcb",
      "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"};
  if (const char* cookies = getenv("XAUTHORITY")) environment.push_back("XAUTHORITY=" + std::string(cookies));

  std::vector<Program> programs {{"the viewer", {argv[1]}, {}}};
  for (const char* peer : {"evince", "eog"}) {
    const std::string path = Which(peer);
    if (path.empty()) std::printf("%s is not installed%s\n", peer, std::string(peer) == "evince" ? " (scripts/install-deps.sh installs it)" : "");
    else programs.push_back({peer, {path}, {}});
  }
  // A first start of each that is not counted: it makes the program's settings in its home.
  for (Program& program : programs) display.Run(program.command, environment);
  for (int run = 0; run < runs; ++run) {
    for (size_t i = 0; i < programs.size(); ++i) {
      Program& program = programs[(i + run) % programs.size()];
      std::optional<Start> start = display.Run(program.command, environment);
      if (!start) {
        std::printf("%s showed no window\n", program.name.c_str());
        std::filesystem::remove_all(root);
        return 1;
      }
      program.starts.push_back(*start);
    }
  }
  std::filesystem::remove_all(root);

  std::printf("whole processes taking turns, start to the first window, medians of %d turns (ms):\n", runs);
  std::printf("  %-12s %8s %8s %10s\n", "", "mapped", "drawn", "processor");
  std::vector<double> medians;
  for (const Program& program : programs) {
    std::vector<double> mapped, painted, cpu;
    for (const Start& s : program.starts) {
      mapped.push_back(s.mapped);
      painted.push_back(s.painted);
      cpu.push_back(s.cpu);
    }
    medians.push_back(Median(painted));
    std::printf("  %-12s %8.1f %8.1f %10.1f\n", program.name.c_str(), Median(mapped), Median(painted), Median(cpu));
  }
  for (size_t i = 1; i < programs.size(); ++i) {
    std::printf("the viewer takes %.2f of %s's time to its first window drawn (target for evince: 0.6 or less)\n",
                medians[0] / medians[i], programs[i].name.c_str());
  }
  return 0;
}
