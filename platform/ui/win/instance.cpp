// Finding a program's window from another process of the same user, for single-instance start.
//
// A process that registers an application window class claims the class name: it holds a lock on
// a file named after the user and the class in a folder of the user's alone (the system drops the
// lock when the process ends, however it ends) and listens on a local socket beside it.
// FindWindowW in another process sees the lock, connects, and returns a stand-in window;
// IsIconic, ShowWindow and SetForegroundWindow on the stand-in are carried out by the first
// process on its top-level window of that class, or, while it has none yet, as soon as one is
// shown.
//
// The folder is the user's runtime folder when it is the user's own and nobody else may enter it;
// else "qv-runtime" in the user's cache folder (~/.cache), made for the user, when the home and the
// cache folder are the user's and nobody else may write them; only then "qv-runtime-<uid>" in the
// temporary folder, made for the user. Nobody but the user can put anything at the first two, so
// every process of the user settles on the same folder there, whatever others do. Others may write
// the temporary folder and put anything at that name first: a folder that is not the user's alone
// (owner and mode read from the open folder, never through a link), or one that holds something
// not of the user's at a claim's names, is passed over for "qv-runtime-<uid>.1", ".2" and so on.
// Every process goes through the same folders in the same order, so that all of them meet at the
// same claim; and since a name passed over may be freed later, a process looks for a held claim in
// all of them before it makes its own. A plant that comes or goes between two starts' look-ups
// can still send them to two folders there: a process that has taken its claim looks once more,
// and gives its claim up for one that another process holds elsewhere. Every name is reached
// beneath the open folder.
//
// Each request is a line ("ICONIC", "SHOW <command>", "FOREGROUND"), each answer a line ("1" or
// "0"). The claim serves its connections from the event loop and never waits on one; the asking
// process waits for each answer a bounded time. Both ends accept only a peer of the same user,
// and nothing but a socket of the user's own at the socket's path: a link or any other file there
// is neither followed nor removed.

#include "platform/core/beneath.h"
#include "platform/ui/internal/WindowHost.h"
#include "platform/ui/internal/WindowTable.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace qvui {

namespace {

using Clock = std::chrono::steady_clock;

// How long a second start tries to reach a claim that is being made, and waits for an answer.
constexpr auto kConnectWait = std::chrono::milliseconds(2000);
constexpr auto kAnswerWait = std::chrono::milliseconds(2000);
// Lines of this protocol are a few bytes: a peer that sends a longer one, or leaves this much
// unread, is not one of ours and is dropped rather than buffered.
constexpr qsizetype kLongestLine = 256;
constexpr qsizetype kMostUnread = 4096;

// Folders after the first in the temporary folder that a process tries for its claims.
constexpr int kFallbackFolders = 16;
// How often a process that gave its claim up for another's tries again.
constexpr int kClaimAttempts = 4;

// A claim's files: "qv-instance-<uid>-<digest>.lock" and ".sock" in a folder of the user's alone,
// held open.
struct ClaimFiles {
  beneath::Descriptor folder;
  QByteArray name;  // without the suffix

  QByteArray LockName() const { return name + ".lock"; }
  QByteArray SocketName() const { return name + ".sock"; }
};

QByteArray ClaimName(const CString& className) {
  CString lower = className;
  lower.MakeLower();
  // A digest keeps the name short whatever the class is called.
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(lower.ToUtf8()), QCryptographicHash::Sha1);
  return "qv-instance-" + QByteArray::number(::geteuid()) + '-' + digest.toHex();
}

// A folder the claims may be in.
struct Candidate {
  enum class Kind {
    Runtime,    // the user's runtime folder: a link at its path is followed (the user's own setting names it)
    Cache,      // "qv-runtime" in the user's cache folder, made when missing
    Temporary,  // a name in the temporary folder, made when missing
  };
  Kind kind {Kind::Temporary};
  QByteArray path;
};

// The user's home: $HOME when it names one, else the user's entry in the password database.
QByteArray HomeFolder() {
  const QByteArray home = qgetenv("HOME");
  if (home.startsWith('/')) return home;
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return QByteArray(found->pw_dir);
  return QByteArray();
}

// The folders the claims may be in, in the order every process looks at them.
std::vector<Candidate> Candidates() {
  std::vector<Candidate> candidates;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/')) candidates.push_back({Candidate::Kind::Runtime, runtime});
  const QByteArray home = HomeFolder();
  if (!home.isEmpty()) candidates.push_back({Candidate::Kind::Cache, home});
  const QByteArray base = QFile::encodeName(QDir::tempPath()) + "/qv-runtime-" + QByteArray::number(::geteuid());
  candidates.push_back({Candidate::Kind::Temporary, base});
  for (int n = 1; n <= kFallbackFolders; ++n) candidates.push_back({Candidate::Kind::Temporary, base + '.' + QByteArray::number(n)});
  return candidates;
}

// The folder `name` in `parent` (a path of its own with AT_FDCWD), open, if it is a folder of the
// user's that grants nobody else what `forbidden` names; made for the user with mode 0700 first
// when `make` says so and nothing is at the name. -1 otherwise.
int OpenOwnFolder(int parent, const char* name, bool follow, bool make, mode_t forbidden) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  const bool made = make && ::mkdirat(parent, name, 0700) == 0;
  const int fd = ::openat(parent, name, flags);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
    // Whatever the umask took away, a folder made here is the user's to use.
    if (made && ::fchmod(fd, 0700) == 0) st.st_mode = (st.st_mode & ~07777) | 0700;
    if ((st.st_mode & forbidden) == 0) return fd;
  }
  ::close(fd);
  return -1;
}

// The candidate's folder, open, if it is the user's and nobody else may enter it (made for the
// user first when nothing is at its path and `make` says so); -1 otherwise.
int OpenPrivate(const Candidate& candidate, bool make = false) {
  switch (candidate.kind) {
    case Candidate::Kind::Runtime: return OpenOwnFolder(AT_FDCWD, candidate.path.constData(), true, false, 077);
    case Candidate::Kind::Temporary: return OpenOwnFolder(AT_FDCWD, candidate.path.constData(), false, make, 077);
    case Candidate::Kind::Cache: break;
  }
  // Nobody else may write the home or the cache folder, so nobody else can have put anything in
  // them: a link at ".cache" is the user's own and is followed.
  const beneath::Descriptor home(OpenOwnFolder(AT_FDCWD, candidate.path.constData(), true, false, 022));
  if (!home) return -1;
  const beneath::Descriptor cache(OpenOwnFolder(home.Get(), ".cache", true, make, 022));
  if (!cache) return -1;
  return OpenOwnFolder(cache.Get(), "qv-runtime", false, make, 077);
}

// The address of the socket `name` in the open folder, reached through the folder's descriptor,
// whose name in /proc is short whatever the folder's path.
class SocketAddress {
public:
  SocketAddress(int folder, const QByteArray& name) {
    const std::string path = beneath::PathThrough(folder, name.toStdString());
    if (path.size() >= sizeof m_address.sun_path) return;
    m_address.sun_family = AF_UNIX;
    std::memcpy(m_address.sun_path, path.data(), path.size());
    m_size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  }

  bool Valid() const { return m_size > 0; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
  socklen_t Size() const { return m_size; }

private:
  sockaddr_un m_address {};
  socklen_t m_size {};
};

enum class AtPath { Nothing, OwnSocket, Other };

// What stands at `name` in the open folder, a link taken as itself.
AtPath WhatIsAt(int folder, const QByteArray& name, struct stat* st = nullptr) {
  struct stat own {};
  if (!st) st = &own;
  if (::fstatat(folder, name.constData(), st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? AtPath::Nothing : AtPath::Other;
  return S_ISSOCK(st->st_mode) && st->st_uid == ::geteuid() ? AtPath::OwnSocket : AtPath::Other;
}

// The claim's lock file in its folder, opened as it is (a link is not followed, a pipe not waited
// for), if it is a plain file of the user's; -1 otherwise.
int OpenLock(const ClaimFiles& files, bool create) {
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
  const int fd = ::openat(files.folder.Get(), files.LockName().constData(), flags, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) return fd;
  ::close(fd);
  return -1;
}

// Whether the claim's folder has, at the claim's names, nothing or the user's own lock file and
// socket.
bool HoldsNothingForeign(const ClaimFiles& files) {
  struct stat st {};
  if (::fstatat(files.folder.Get(), files.LockName().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return WhatIsAt(files.folder.Get(), files.SocketName()) != AtPath::Other;
}

bool HeldByOther(const ClaimFiles& files) {
  const int fd = OpenLock(files, false);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// Whether two open descriptors are the same folder.
bool SameFolder(int a, int b) {
  struct stat first {}, second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The claim of the class that another process holds, in the first folder where its lock is held;
// none when no process holds it. `own`, when given, is the folder of this process's claim, which
// is passed over.
std::optional<ClaimFiles> HeldClaim(const QByteArray& name, int own = -1) {
  for (const Candidate& candidate : Candidates()) {
    ClaimFiles files {beneath::Descriptor(OpenPrivate(candidate)), name};
    if (files.folder && !(own >= 0 && SameFolder(own, files.folder.Get())) && HeldByOther(files)) return files;
  }
  return std::nullopt;
}

// Where this process may make the claim of the class: in the first folder that is the user's
// alone (made when it is missing) and holds nothing foreign at the claim's names.
std::optional<ClaimFiles> FreeClaim(const QByteArray& name) {
  for (const Candidate& candidate : Candidates()) {
    ClaimFiles files {beneath::Descriptor(OpenPrivate(candidate, true)), name};
    if (files.folder && HoldsNothingForeign(files)) return files;
  }
  return std::nullopt;
}

// Whether the process at the other end of a connected socket is one of this user's.
bool PeerIsOurs(int fd) {
  ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Waits until `fd` is ready for `events`, has failed or hung up (the next call on it tells), or
// the deadline has passed (false).
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p {fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Reads what has arrived on a non-blocking socket onto `received`, up to kMostUnread; false once the
// peer has closed its end or the connection has failed.
bool ReadArrived(int fd, QByteArray& received) {
  char buffer[256];
  while (received.size() < kMostUnread) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) received.append(buffer, n);
    else if (n == 0) return false;
    else if (errno != EINTR) return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

// Sends what the socket takes of `unsent` now and drops it from there; false when the connection
// has failed. Never raises SIGPIPE.
bool SendWhatFits(int fd, QByteArray& unsent) {
  while (!unsent.isEmpty()) {
    const ssize_t n = ::send(fd, unsent.constData(), static_cast<size_t>(unsent.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) unsent.remove(0, n);
    else if (n < 0 && errno != EINTR) return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

// The first whole line of `received`, taken from it, without its end and surrounding blanks.
std::optional<QByteArray> TakeLine(QByteArray& received) {
  const qsizetype end = received.indexOf('\n');
  if (end < 0) return std::nullopt;
  QByteArray line = received.left(end).trimmed();
  received.remove(0, end + 1);
  return line;
}

struct Claim {
  int lockFd {-1};
  std::vector<QByteArray> pending;  // requests that wait for the window
};

std::map<CString, Claim>& Claims() {
  static std::map<CString, Claim> claims;
  return claims;
}

CString Key(const CString& className) {
  CString k = className;
  k.MakeLower();
  return k;
}

HWND LocalWindowOf(const CString& className) {
  for (HWND h : TopLevelWindows()) {
    WindowRecord* rec = Find(h);
    if (rec && !rec->remote && !rec->destroying && rec->windowClass->name.CompareNoCase(className) == 0) return h;
  }
  return nullptr;
}

QByteArray Perform(const CString& className, const QByteArray& request, bool* done) {
  HWND hwnd = LocalWindowOf(className);
  *done = hwnd != nullptr && IsWindowVisible(hwnd);
  if (request == "ICONIC") return hwnd && IsIconic(hwnd) ? "1" : "0";
  if (!*done) return "1";
  if (request.startsWith("SHOW ")) return ShowWindow(hwnd, request.mid(5).toInt()) ? "1" : "0";
  if (request == "FOREGROUND") return SetForegroundWindow(hwnd) ? "1" : "0";
  return "0";
}

// A connection from another process to a claim. Requests are served as they come; answers the
// peer has not taken yet wait until it does. It goes when the peer leaves or misbehaves.
class Peer : public QObject {
public:
  Peer(int fd, const CString& className) : QObject(qApp), m_fd(fd), m_className(className) {
    m_writer.setEnabled(false);
    QObject::connect(&m_reader, &QSocketNotifier::activated, this, [this] { Read(); });
    QObject::connect(&m_writer, &QSocketNotifier::activated, this, [this] { Flush(); });
  }
  ~Peer() override {
    m_reader.setEnabled(false);
    m_writer.setEnabled(false);
    ::close(m_fd);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

private:
  void Read() {
    // A peer that sends a request and leaves at once still has it carried out.
    const bool open = ReadArrived(m_fd, m_received);
    // A window's answer to a request may run an event loop of its own (a dialog that opens on
    // activation): the connection is not served from there, so that it cannot go while it serves.
    m_reader.setEnabled(false);
    m_writer.setEnabled(false);
    while (std::optional<QByteArray> request = TakeLine(m_received)) {
      bool done = false;
      QByteArray answer = Perform(m_className, *request, &done);
      if (!done && *request != "ICONIC") Claims()[Key(m_className)].pending.push_back(*request);
      m_unsent += answer + '\n';
    }
    m_reader.setEnabled(true);
    if (!open || m_received.size() > kLongestLine || m_unsent.size() > kMostUnread) Drop();
    else Flush();
  }
  void Flush() {
    if (!SendWhatFits(m_fd, m_unsent)) return Drop();
    m_writer.setEnabled(!m_unsent.isEmpty());
  }
  void Drop() {
    m_reader.setEnabled(false);
    m_writer.setEnabled(false);
    deleteLater();
  }

  int m_fd {-1};
  CString m_className;
  QByteArray m_received;
  QByteArray m_unsent;
  QSocketNotifier m_reader {m_fd, QSocketNotifier::Read};
  QSocketNotifier m_writer {m_fd, QSocketNotifier::Write};
};

// A claim's listening socket; it lives as long as the application object and then takes its
// socket file away, if that is still the one it made.
class Listener : public QObject {
public:
  Listener(int fd, const CString& className, ClaimFiles files, const struct stat& made)
      : QObject(qApp), m_fd(fd), m_className(className), m_files(std::move(files)), m_device(made.st_dev), m_inode(made.st_ino) {
    QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Accept(); });
  }
  ~Listener() override {
    m_notifier.setEnabled(false);
    ::close(m_fd);
    struct stat st {};
    if (WhatIsAt(m_files.folder.Get(), m_files.SocketName(), &st) == AtPath::OwnSocket && st.st_dev == m_device && st.st_ino == m_inode)
      ::unlinkat(m_files.folder.Get(), m_files.SocketName().constData(), 0);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

private:
  void Accept() {
    for (;;) {
      const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        if (PeerIsOurs(fd)) new Peer(fd, m_className);
        else ::close(fd);
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The connection waits in the queue, which would wake this again at once: look again later.
        m_notifier.setEnabled(false);
        QTimer::singleShot(100, this, [this] { m_notifier.setEnabled(true); });
      }
      return;
    }
  }

  int m_fd {-1};
  CString m_className;
  ClaimFiles m_files;
  dev_t m_device {};
  ino_t m_inode {};
  QSocketNotifier m_notifier {m_fd, QSocketNotifier::Read};
};

// Listens at the claim's socket, which the caller's lock makes this process's to use: a socket of
// the user's own there was left by a process that died and is replaced. Nobody but the user can
// reach the folder, and bind never replaces what is at a name. The listening descriptor, or -1.
int Listen(const ClaimFiles& files, struct stat* made) {
  const int folder = files.folder.Get();
  switch (WhatIsAt(folder, files.SocketName())) {
    case AtPath::Other: return -1;
    case AtPath::OwnSocket:
      if (::unlinkat(folder, files.SocketName().constData(), 0) != 0 && errno != ENOENT) return -1;
      break;
    case AtPath::Nothing: break;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const SocketAddress address(folder, files.SocketName());
  if (!address.Valid() || ::bind(fd, address.Get(), address.Size()) != 0) {
    ::close(fd);
    return -1;
  }
  if (::listen(fd, 50) != 0 || ::fchmodat(folder, files.SocketName().constData(), 0600, 0) != 0 ||
      WhatIsAt(folder, files.SocketName(), made) != AtPath::OwnSocket) {
    ::unlinkat(folder, files.SocketName().constData(), 0);
    ::close(fd);
    return -1;
  }
  return fd;
}

// The stand-ins' connections to the processes whose windows they stand for.
struct Remote {
  int fd {-1};
  QByteArray received;
  QSocketNotifier* watcher {};  // sees the other process leave
};

std::map<HWND, Remote>& Remotes() {
  static std::map<HWND, Remote> remotes;
  return remotes;
}

// Closes the stand-in's connection; the stand-in goes once control is back in the event loop
// (its record may be in use further up).
void Disconnect(HWND hwnd) {
  auto it = Remotes().find(hwnd);
  if (it == Remotes().end()) return;
  it->second.watcher->setEnabled(false);
  it->second.watcher->deleteLater();
  ::close(it->second.fd);
  Remotes().erase(it);
  QTimer::singleShot(0, qApp, [hwnd] { Remove(hwnd); });
}

// Sends a request and waits for its answer, a bounded time for each; none when the other process
// does not take the request or answer in time, or has gone.
std::optional<QByteArray> Exchange(Remote& remote, const QByteArray& request) {
  QByteArray unsent = request + '\n';
  Clock::time_point deadline = Clock::now() + kAnswerWait;
  while (!unsent.isEmpty())
    if (!SendWhatFits(remote.fd, unsent) || (!unsent.isEmpty() && !WaitFor(remote.fd, POLLOUT, deadline))) return std::nullopt;
  deadline = Clock::now() + kAnswerWait;
  // An answer that came with the other end's closing still counts.
  for (bool open = true;;) {
    if (std::optional<QByteArray> answer = TakeLine(remote.received)) return answer;
    if (!open || remote.received.size() > kLongestLine || !WaitFor(remote.fd, POLLIN, deadline)) return std::nullopt;
    open = ReadArrived(remote.fd, remote.received);
  }
}

// The answer to a request, or empty. A failed exchange ends the connection: an answer that came
// late would be taken for the next request's.
QByteArray Ask(WindowRecord& rec, const QByteArray& request) {
  auto it = Remotes().find(rec.handle);
  if (it == Remotes().end()) return QByteArray();
  if (std::optional<QByteArray> answer = Exchange(it->second, request)) return *answer;
  Disconnect(rec.handle);
  return QByteArray();
}

// A connection to the claim's socket, if one of the user's own is there and a process of the
// user's listens on it; -1 otherwise, with `hopeless` set when something else is at the path.
int Connect(const ClaimFiles& files, bool* hopeless) {
  const AtPath at = WhatIsAt(files.folder.Get(), files.SocketName());
  *hopeless = at == AtPath::Other;
  if (at != AtPath::OwnSocket) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const SocketAddress address(files.folder.Get(), files.SocketName());
  // A full queue (EAGAIN) or a socket nobody listens on yet is tried again by the caller.
  if (!address.Valid() || ::connect(fd, address.Get(), address.Size()) != 0 || !PeerIsOurs(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void ClaimInstance(const CString& className) {
  if (!qApp || Claims().count(Key(className))) return;
  const QByteArray name = ClaimName(className);
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    // Another process has the claim, perhaps in a folder after the one this process would take.
    if (HeldClaim(name)) return;
    std::optional<ClaimFiles> files = FreeClaim(name);
    if (!files) return;
    const int fd = OpenLock(*files, true);
    if (fd < 0) return;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      ::close(fd);  // another process has it
      return;
    }
    // A process that took a claim in another folder at the same moment holds it now. Of two such
    // processes at least the later one sees the other here and gives way; when both do, each tries
    // again after a pause of its own.
    if (HeldClaim(name, files->folder.Get())) {
      ::close(fd);
      QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, 40)));
      continue;
    }
    Claim& claim = Claims()[Key(className)];
    claim.lockFd = fd;
    struct stat made {};
    const int listening = Listen(*files, &made);
    if (listening >= 0) new Listener(listening, className, std::move(*files), made);
    return;
  }
}

void OnTopLevelShown(HWND hwnd) {
  WindowRecord* rec = Find(hwnd);
  if (!rec || !rec->windowClass->application) return;
  auto it = Claims().find(Key(rec->windowClass->name));
  if (it == Claims().end() || it->second.pending.empty()) return;
  std::vector<QByteArray> pending;
  pending.swap(it->second.pending);
  for (const QByteArray& request : pending) {
    bool done = false;
    Perform(rec->windowClass->name, request, &done);
  }
}

HWND FindRemoteInstance(LPCWSTR className) {
  if (!qApp || !className || Claims().count(Key(className))) return nullptr;
  const std::optional<ClaimFiles> files = HeldClaim(ClaimName(className));
  if (!files) return nullptr;
  // The holder takes the lock before it listens, so a start that comes just after it may find
  // the lock but no socket yet: keep trying while the lock is held, for a while.
  const Clock::time_point deadline = Clock::now() + kConnectWait;
  int fd = -1;
  for (bool hopeless = false; (fd = Connect(*files, &hopeless)) < 0;) {
    if (hopeless || Clock::now() > deadline || !HeldByOther(*files)) return nullptr;
    QThread::msleep(10);
  }
  auto record = std::make_unique<WindowRecord>();
  static std::uintptr_t next = 0x7FFF0000;
  record->handle = reinterpret_cast<HWND>(next += 4);
  record->remote = true;
  record->windowClass = std::make_shared<WindowClass>();
  record->windowClass->name = className;
  record->style = WS_OVERLAPPED | WS_VISIBLE;
  HWND hwnd = record->handle;
  Add(std::move(record));
  // Between requests the other process sends nothing: what wakes the watcher is its leaving.
  auto* watcher = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
  Remotes()[hwnd] = Remote {fd, QByteArray(), watcher};
  QObject::connect(watcher, &QSocketNotifier::activated, watcher, [hwnd, fd] {
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    Disconnect(hwnd);
  });
  return hwnd;
}

bool RemoteIsIconic(WindowRecord& rec) { return Ask(rec, "ICONIC") == "1"; }
bool RemoteShow(WindowRecord& rec, int command) { return Ask(rec, "SHOW " + QByteArray::number(command)) == "1"; }
bool RemoteForeground(WindowRecord& rec) { return Ask(rec, "FOREGROUND") == "1"; }

}  // namespace qvui

using namespace qvui;

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  for (HWND h : TopLevelWindows()) {
    WindowRecord* rec = Find(h);
    if (!rec || rec->remote || rec->destroying) continue;
    if (className && rec->windowClass->name.CompareNoCase(className) != 0) continue;
    if (windowName && rec->text.Compare(windowName) != 0) continue;
    return h;
  }
  return className && !windowName ? FindRemoteInstance(className) : nullptr;
}
