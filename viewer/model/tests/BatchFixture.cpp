/*
 * Test helpers that lay out published batches on disk and watch the model from outside. TempFolder
 * owns a folder made by mkdtemp and removes it with its contents. BatchFiles::Write and Header
 * produce the files a batch reads. RunInChild forks so a test can bound time and memory.
 * RecordingWindows and FakeBrowser note what the plant asks of its window and browser links.
 */
#include "viewer/model/tests/BatchFixture.h"

#include "foundation/util/CDPXStringList.h"
#include "viewer/model/CIBSDocument.h"
#include "viewer/model/CIBSPlant.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "qv-viewer-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so pattern then holds the path of the folder it made.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  m_path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(m_path, error);
}

CString TempFolder::Wide(const std::string& relative) const {
  return CString::FromUtf8((relative.empty() ? m_path : m_path / relative).string());
}

std::vector<std::string> Texts(const CDPXStringList& list) {
  std::vector<std::string> out;
  CString text;
  for (POSITION pos = list.GetHeadPosition(); list.GetNext(pos, text);) out.push_back(text.ToUtf8());
  return out;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

// The peak resident size of this process so far (VmHWM), in kilobytes.
long PeakKB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number follows the six characters of "VmHWM:", and strtol skips the spaces before it. A
    // status without that line answers 0.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& work, int seconds) {
  ChildOutcome outcome;
  int fds[2];
  if (pipe(fds) != 0) return outcome;
  const pid_t child = fork();
  if (child < 0) return outcome;
  if (child == 0) {
    close(fds[0]);
    // The peak starts at what the child has now, not at what the test process had before.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = PeakKB();
    const std::string result = work();
    // The message is the growth in kilobytes, a line feed, then the work's answer. The parent
    // splits it at the first line feed.
    const std::string message = std::to_string(PeakKB() - before) + "\n" + result;
    for (size_t at = 0; at < message.size();) {
      const ssize_t put = write(fds[1], message.data() + at, message.size() - at);
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    // _exit skips the destructors and atexit handlers that the forked copy of the test process
    // would otherwise run.
    _exit(0);
  }
  close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string output;
  bool timedOut = false;
  for (;;) {
    // The time left is recomputed on each pass, so a poll that returns early or with nothing never
    // stretches the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd waiting { fds[0], POLLIN, 0 };
    if (poll(&waiting, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  // A child past its deadline is killed first, since waitpid would otherwise wait on it forever.
  if (timedOut) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // ended needs exit status 0 within the time. Output without a line feed leaves answer empty and
  // grownKB at 0.
  outcome.ended = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const size_t end = output.find('\n');
  if (end != std::string::npos) {
    outcome.grownKB = std::strtol(output.c_str(), nullptr, 10);
    outcome.answer = output.substr(end + 1);
  }
  return outcome;
}

void PlantSpecialFile(const fs::path& path, const std::string& kind) {
  std::error_code ignored;
  fs::create_directories(path.parent_path());
  // Any file already at the path is removed first, because mkfifo and create_symlink fail on an
  // existing name.
  fs::remove(path, ignored);
  if (kind == "fifo") {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
  } else {
    fs::create_symlink("/dev/zero", path);
  }
}

void BatchFiles::Write(const fs::path& root) const {
  WriteBytes(root / "DOC_CD/Database/indexhdr.dat", header);
  WriteBytes(root / "DOC_CD/Database/index.dat", index);
  fs::create_directories(root / "DOC_CD/DATA");
  for (const std::string& folder : folders) fs::create_directories(root / "DOC_CD/DATA" / folder);
  for (const std::string& image : images) WriteBytes(root / "DOC_CD/DATA" / image, "II*\0");
}

int SearchAll(CIBSPlant& plant, LPCWSTR number, const std::vector<std::pair<LPCWSTR, LPCWSTR>>& pairs) {
  plant.ClearQuery();
  plant.SetDocumentPattern(number);
  for (const auto& [name, value] : pairs) plant.AddQueryPair(name, value);
  plant.SetBatchSelection(0, u"");
  int searched = 0;
  int hits = 0;
  // Search writes both the searched count and the hits into its arguments; only the hits are
  // answered.
  plant.Search(searched, hits);
  return hits;
}

std::string Header(const std::string& batchName, const std::vector<std::string>& fields) {
  // Five fixed lines, with the quoted batch name second, come before the field count; then one
  // quoted name follows per line, so two fields give a count line of 2.
  std::string header = "\"PUBLISHED INDEX\"\r\n\"" + batchName + "\"\r\n2008-02-20\r\nVOL001\r\nPUBLISHER\r\n" +
                       std::to_string(fields.size()) + "\r\n";
  for (const std::string& field : fields) header += "\"" + field + "\"\r\n";
  return header;
}

void RecordingWindows::Record(const char* kind, LPCWSTR key, const CIBSPlaceholders& placeholders) {
  std::string box = std::string(kind) + " " + CString(key).ToUtf8();
  for (const auto& [name, value] : placeholders) box += " " + name.ToUtf8() + "=" + value.ToUtf8();
  boxes.push_back(box);
}

void RecordingWindows::ErrorMsg(LPCWSTR textKey, const CIBSPlaceholders& placeholders) { Record("error", textKey, placeholders); }

void RecordingWindows::InfoMsg(LPCWSTR textKey, const CIBSPlaceholders& placeholders) { Record("info", textKey, placeholders); }

BOOL RecordingWindows::OKCancelMsg(LPCWSTR textKey, LPCWSTR captionKey, const CIBSPlaceholders& placeholders) {
  Record("question", textKey, placeholders);
  boxes.back() += " caption=" + CString(captionKey).ToUtf8();
  // Each OK given lowers okAnswers; at zero, every later question answers Cancel.
  if (okAnswers == 0) return FALSE;
  --okAnswers;
  return TRUE;
}

void RecordingWindows::BeginWaitCursor() {
  // waitDepth returns to 0 when begins and ends pair up, while waitCursors counts every begin.
  ++waitDepth;
  ++waitCursors;
}

void RecordingWindows::EndWaitCursor() { --waitDepth; }

int FakeBrowser::LoadDocument(CIBSDocument* shown) {
  document = shown;
  // images is refilled from the document's own image files, so GetImageCount matches what the
  // document collects.
  images.clear();
  CDPXStringList paths;
  shown->CollectImageFiles(paths);
  images = Texts(paths);
  return GetImageCount();
}

void FakeBrowser::Empty(BOOL) {
  document = nullptr;
  images.clear();
  ++emptied;
}
