#pragma once
// What the benchmarks share: seconds since a moment, the median of runs, processor time so far, a
// whole process timed with its output read (also held to one processor), and the load of the
// machine.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

inline double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// User and system seconds of a usage record.
inline double CpuSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User and system seconds so far of this process (RUSAGE_SELF, all its threads) or of the processes
// it has waited for (RUSAGE_CHILDREN).
inline double CpuSeconds(int who) {
  rusage usage {};
  getrusage(who, &usage);
  return CpuSeconds(usage);
}

// Runs the command, reads its output and answers the seconds it took (-1 when it failed); the
// output in `output`.
inline double Run(const std::string& command, std::string& output) {
  const auto start = std::chrono::steady_clock::now();
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  return pclose(pipe) == 0 ? Seconds(start) : -1;
}

// A whole process: wall time, processor time (user and system, of the shell and everything it
// waited for) and the largest resident size among them.
struct ProcessCost {
  double wall { -1 };
  double cpu { 0 };
  double peakMB { 0 };
};

// The last processor this process may run on, for runs held to one processor.
inline int LastProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  int last = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) last = cpu;
  return last;
}

// With `processor` 0 or above the command and all it starts run on that processor alone.
inline ProcessCost RunProcess(const std::string& command, std::string& output, int processor = -1) {
  ProcessCost cost;
  output.clear();
  int fds[2];
  if (pipe(fds) != 0) return cost;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return cost;
  if (child == 0) {
    if (processor >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(processor, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
    }
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return cost;
  cost.wall = Seconds(start);
  cost.cpu = CpuSeconds(usage);
  cost.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  return cost;
}

// Starts the command (its program by path) in the environment, its output thrown away; answers its
// process, -1 when it could not be started.
inline pid_t StartQuietly(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
  std::vector<char*> argv, envp;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// The load averages of the last 1, 5 and 15 minutes, and the processors the machine has.
inline std::string MachineLoad() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen + " on " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors";
}

// A window manager on the X display that DISPLAY names, as a user's desktop has one: the one
// running, else openbox started here (its home `home`) and ended with this object.
class WindowManager {
public:
  explicit WindowManager(const std::string& home) {
    if (OnDisplay()) return;
    const char* authority = std::getenv("XAUTHORITY");
    m_pid = StartQuietly({"/usr/bin/openbox"}, {"DISPLAY=" + std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""),
                                                "XAUTHORITY=" + std::string(authority ? authority : ""), "HOME=" + home});
    for (int i = 0; i < 200 && !OnDisplay(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~WindowManager() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // TRUE while the display has a window manager (scripts/install-deps.sh installs openbox).
  static bool OnDisplay() {
    std::string output;
    Run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", output);
    return output.find("window id") != std::string::npos;
  }

private:
  pid_t m_pid { -1 };
};
