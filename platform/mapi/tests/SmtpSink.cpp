/*
 * A local SMTP sink for tests. The constructor creates a private temporary folder and starts a
 * Python script on it, passing the folder and a mode word. It reads the listening port from the
 * first line the child writes to its stdout. Mails and LogIns then read back what the script left
 * in that folder. The destructor stops the child and deletes the folder. RegisterMailProgram is a
 * separate helper that writes a mail program's entry into the registry.
 */
#include "platform/mapi/tests/SmtpSink.h"

#include "platform/core/CString.h"
#include "platform/core/registry.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The spawned child inherits the test's whole environment through this.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty string, so callers see no lines instead of an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// std::getline drops a trailing empty piece: "a\nb\n" gives {"a", "b"}, and an empty text gives an
// empty vector.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, separator)) out.push_back(piece);
  return out;
}

}  // namespace

SmtpSink::SmtpSink(Mode mode) {
  // mkdtemp overwrites the XXXXXX in this buffer in place, so it must be a writable array and not
  // a literal pointer.
  char pattern[] = "/tmp/qv-smtp-sink-XXXXXX";
  // On failure m_folder stays empty and m_port stays 0, so IsRunning reports false and the
  // destructor removes nothing.
  if (!::mkdtemp(pattern)) return;
  m_folder = pattern;
  int out[2];
  if (::pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end, which is how the parent learns the port.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child closes its copy of the read end.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // Debian's interpreter, which has python3-aiosmtpd, whatever else PATH offers.
  std::string python = "/usr/bin/python3", script = QV_SMTP_SINK_SCRIPT, folder = m_folder.string(),
              how = mode == Mode::Drop ? "drop" : mode == Mode::LogIn ? "login" : "accept";
  // The argv strings must live until posix_spawn returns; data() on non-const strings yields the
  // char* it needs.
  char* argv[] = {python.data(), script.data(), folder.data(), how.data(), nullptr};
  // posix_spawn does no PATH search, so argv[0] must be a full path.
  const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // After a failed spawn, m_pid is reset to -1 so the destructor neither kills nor waits on a
  // process.
  if (spawned != 0) {
    m_pid = -1;
    ::close(out[0]);
    return;
  }
  // The read uses one byte at a time up to the first newline. The parent closed its write end
  // above, so a child that exits first ends the read with EOF instead of blocking.
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  // Empty or non-numeric text makes atoi return 0, leaving the sink not running; for example
  // "2525" gives port 2525.
  m_port = std::atoi(line.c_str());
}

SmtpSink::~SmtpSink() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // waitpid is retried while interrupted by a signal, so the child is reaped before the folder
    // goes away.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::error_code error;
  // The error_code overload keeps remove_all from throwing out of a destructor.
  if (!m_folder.empty()) fs::remove_all(m_folder, error);
}

std::vector<ReceivedMail> SmtpSink::Mails() const {
  std::vector<ReceivedMail> mails;
  // Mail folders are numbered 1, 2, 3, ... and the walk stops at the first number with no folder,
  // so a gap hides every later mail.
  for (int n = 1;; ++n) {
    const fs::path folder = m_folder / std::to_string(n);
    if (!fs::is_directory(folder)) break;
    ReceivedMail mail;
    const auto envelope = Split(ReadAll(folder / "envelope.txt"), '\n');
    if (!envelope.empty()) {
      mail.from = envelope[0];
      // The first envelope line is the sender and each later line is one recipient.
      mail.recipients.assign(envelope.begin() + 1, envelope.end());
    }
    // Each header line is name<TAB>first<TAB>second; lines with fewer than two fields are skipped.
    for (const std::string& line : Split(ReadAll(folder / "headers.txt"), '\n')) {
      const auto fields = Split(line, '\t');
      if (fields.size() < 2) continue;
      // Eight characters is the length of "Subject\t", so the subject keeps any further tabs in
      // the line.
      if (fields[0] == "Subject") mail.subject = line.substr(8);
      if (fields[0] == "Bcc") mail.bccHeader = true;
      // The first field fills name and the second fills address, which is empty when the line has
      // only two fields.
      ReceivedAddress address { fields[1], fields.size() > 2 ? fields[2] : "" };
      if (fields[0] == "To") mail.to.push_back(address);
      if (fields[0] == "Cc") mail.cc.push_back(address);
      // When there are several From lines, the last one wins.
      if (fields[0] == "From") mail.sender = address;
    }
    mail.body = ReadAll(folder / "body.txt");
    // Attachments are keyed by file name, so the map orders them by name rather than by arrival.
    for (const auto& entry : fs::directory_iterator(folder / "attachments"))
      mail.attachments[entry.path().filename().string()] = ReadAll(entry.path());
    mail.raw = ReadAll(folder / "raw.eml");
    mails.push_back(std::move(mail));
  }
  return mails;
}

std::vector<std::string> SmtpSink::LogIns() const { return Split(ReadAll(m_folder / "logins.txt"), '\n'); }

int SmtpSink::UnusedPort() {
  // Binding to port 0 makes the kernel pick a free loopback port, and getsockname reads back which
  // one. Closing the socket leaves nothing listening there. Any failed step returns 0.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(s);
  return port;
}

void RegisterMailProgram(const std::string& name, const std::string& provider,
                         const std::map<std::string, std::string>& values, bool makeDefault) {
  // The byte count includes the terminating wide NUL, so "abc" is stored as (3 + 1) *
  // sizeof(WCHAR) bytes. An empty value name passes null and writes the key's default value.
  const auto set = [](HKEY key, const std::string& value, const std::string& text) {
    const CString wide = CString::FromUtf8(text);
    RegSetValueExW(key, value.empty() ? nullptr : CString::FromUtf8(value).GetString(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(wide.GetString()), DWORD((wide.GetLength() + 1) * sizeof(WCHAR)));
  };
  HKEY clients = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &clients,
                  nullptr);
  HKEY key = nullptr;
  RegCreateKeyExW(clients, CString::FromUtf8(name), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  set(key, "DLLPath", provider);
  // These values are written after DLLPath, so a "DLLPath" entry in the map overwrites the
  // provider.
  for (const auto& [value, text] : values) set(key, value, text);
  RegCloseKey(key);
  // The default mail program is recorded as the default value of the Clients\Mail key itself.
  if (makeDefault) set(clients, "", name);
  RegCloseKey(clients);
}
