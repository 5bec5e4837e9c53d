// Single-instance start between processes: a second start finds the first by its main window's
// class, restores and raises it, and ends; two starts at once leave exactly one running. The
// claim's socket stands up to peers that misbehave, a socket left by a process that died, a long
// runtime folder and whatever else is planted at its path.

#include "platform/ui/tests/UiTestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

QString HelperPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/platform_ui_instance_helper"); }

// A class name of the running test's own, so that tests running side by side do not meet.
QString TestClassName() {
  return QStringLiteral("QV-INSTANCE-%1-%2")
      .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()))
      .arg(QCoreApplication::applicationPid());
}

// The environment of the programs these tests start: a home of the test run's own, where their
// claims go when there is no runtime folder.
QProcessEnvironment HelperEnvironment() {
  static QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  return environment;
}

std::unique_ptr<QProcess> Start(int windowDelayMs = 0) {
  auto p = std::make_unique<QProcess>();
  p->setProcessEnvironment(HelperEnvironment());
  p->start(HelperPath(), {QString::number(windowDelayMs), TestClassName()});
  return p;
}

// Waits for a line from the process and returns it (empty on time-out or end).
QByteArray NextLine(QProcess& p, int timeoutMs = 5000) {
  while (!p.canReadLine())
    if (!p.waitForReadyRead(timeoutMs)) return QByteArray();
  return p.readLine().trimmed();
}

// Waits until the process is about to look for a running instance.
bool WaitForAsking(QProcess& p, int timeoutMs = 5000) {
  QByteArray said;
  for (int waited = 0; !said.contains("ASKING"); waited += 20) {
    if (waited > timeoutMs) return false;
    p.waitForReadyRead(20);
    said += p.readAllStandardError();
  }
  return true;
}

void Stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.write("QUIT\n");
  if (!p.waitForFinished(3000)) p.kill();
  p.waitForFinished(1000);
}

TEST(SingleInstance, ASecondStartRestoresTheFirstAndEnds) {
  auto first = Start();
  ASSERT_EQ(NextLine(*first), "FIRST");
  ASSERT_EQ(NextLine(*first), "READY");
  ASSERT_EQ(NextLine(*first), "ICONIC 1");

  auto second = Start();
  ASSERT_TRUE(second->waitForFinished(5000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(NextLine(*second), "FOUND ICONIC");
  EXPECT_EQ(NextLine(*second), "DONE");
  EXPECT_EQ(NextLine(*first), "ICONIC 0");  // restored by the second start
  Stop(*first);

  // With the first gone, a new start is the first again.
  auto third = Start();
  EXPECT_EQ(NextLine(*third), "FIRST");
  Stop(*third);
}

TEST(SingleInstance, RequestsBeforeTheFirstWindowExistsWaitForIt) {
  auto first = Start(-1);
  ASSERT_EQ(NextLine(*first), "FIRST");
  auto second = Start();
  // The window comes only once the second start is asking for it, however slowly it starts.
  ASSERT_TRUE(WaitForAsking(*second));
  QThread::msleep(200);
  first->write("SHOW\n");
  ASSERT_TRUE(second->waitForFinished(5000));
  EXPECT_EQ(NextLine(*second), "FOUND");
  ASSERT_EQ(NextLine(*first), "READY");
  // The window was shown minimised; the waiting restore brings it back at once.
  QByteArray state;
  for (int i = 0; i < 3 && state != "ICONIC 0"; ++i) state = NextLine(*first);
  EXPECT_EQ(state, "ICONIC 0");
  Stop(*first);
}

TEST(SingleInstance, TwoStartsAtOnceLeaveOneRunning) {
  auto a = Start();
  auto b = Start();
  QByteArray lineA = NextLine(*a);
  QByteArray lineB = NextLine(*b);
  int firsts = (lineA == "FIRST") + (lineB == "FIRST");
  EXPECT_EQ(firsts, 1) << lineA.constData() << " / " << lineB.constData();
  Stop(*a);
  Stop(*b);
}

TEST(SingleInstance, ClassesOfThisProcessAreFoundWithoutAskingOthers) {
  WNDCLASSW wc {0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"QV-LOCAL-ONLY"};
  ASSERT_NE(RegisterClassW(&wc), 0);
  EXPECT_EQ(FindWindowW(u"QV-LOCAL-ONLY", nullptr), nullptr);
  HWND w = CreateWindowExW(0, u"qv-local-only", u"named", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(FindWindowW(u"QV-LOCAL-ONLY", nullptr), w);
  EXPECT_EQ(FindWindowW(u"QV-LOCAL-ONLY", u"named"), w);
  EXPECT_EQ(FindWindowW(u"QV-LOCAL-ONLY", u"other"), nullptr);
  DestroyWindow(w);
}

}  // namespace

// ---- The claim's socket -------------------------------------------------------------------------
// The claims of these tests live in a runtime folder of the test's own, so that the socket a claim
// listens on is the one socket file in it.

namespace {

class OwnRuntime : public ::testing::Test {
protected:
  std::unique_ptr<QProcess> StartIn(const QString& runtime, int windowDelayMs = 0) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Where a claim goes that the runtime folder cannot take.
    environment.insert(QStringLiteral("HOME"), temporary.path());
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    p->setProcessEnvironment(environment);
    p->start(HelperPath(), {QString::number(windowDelayMs), TestClassName()});
    return p;
  }
  std::unique_ptr<QProcess> StartHere(int windowDelayMs = 0) { return StartIn(folder.path(), windowDelayMs); }

  // A first start with its window up, minimised; null when it did not get there.
  std::unique_ptr<QProcess> StartFirstIn(const QString& runtime) {
    auto first = StartIn(runtime);
    for (const char* expected : {"FIRST", "READY", "ICONIC 1"})
      if (NextLine(*first) != expected) return nullptr;
    return first;
  }

  // The claim's socket file (its path whatever is there now), or empty while there is none.
  QString SocketPath() const {
    const QStringList sockets = QDir(folder.path()).entryList({QStringLiteral("qv-instance-*.sock")}, QDir::System | QDir::Files);
    return sockets.size() == 1 ? folder.filePath(sockets.front()) : QString();
  }

  // A second start ends at once after restoring the first (which then reports it).
  void ExpectASecondStartFinds(QProcess& first, const QString& runtime) {
    auto second = StartIn(runtime);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(NextLine(*second), "FOUND ICONIC");
    EXPECT_EQ(NextLine(*second), "DONE");
    EXPECT_EQ(NextLine(first), "ICONIC 0");
  }

  QTemporaryDir folder;
  QTemporaryDir temporary;
};

sockaddr_un AddressOf(const QString& path) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(path);
  std::memcpy(address.sun_path, encoded.constData(), std::min(sizeof address.sun_path - 1, static_cast<size_t>(encoded.size())));
  return address;
}

// A socket of the test's own, bound at `path`, listening and not accepting.
int Listening(const QString& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un address = AddressOf(path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ConnectedTo(const QString& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(OwnRuntime, PeersThatSayNothingOrLeaveEarlyDoNotHoldUpTheFirst) {
  ASSERT_TRUE(folder.isValid());
  auto first = StartFirstIn(folder.path());
  ASSERT_NE(first, nullptr);
  const QString socket = SocketPath();
  ASSERT_FALSE(socket.isEmpty());

  const struct {
    const char* what;
    const char* says;
    bool stays;
    bool takesNoAnswer;  // its end is shut for reading: an answer sent to it fails (EPIPE)
  } peers[] = {
      {"connects and says nothing", "", true, false},
      {"says half a request", "ICO", true, false},
      {"asks and never reads the answer", "ICONIC\n", true, false},
      {"asks and will take no answer", "ICONIC\n", true, true},
      {"asks and leaves at once", "ICONIC\n", false, false},
      {"leaves without a word", "", false, false},
      {"says something that is no request", "\x01\x02 nonsense\n", true, false},
  };
  std::vector<int> staying;
  for (const auto& peer : peers) {
    int fd = ConnectedTo(socket);
    ASSERT_GE(fd, 0) << peer.what;
    if (peer.takesNoAnswer) {
      ASSERT_EQ(::shutdown(fd, SHUT_RD), 0);
    }
    const auto length = static_cast<ssize_t>(std::strlen(peer.says));
    ASSERT_EQ(::send(fd, peer.says, static_cast<size_t>(length), MSG_NOSIGNAL), length) << peer.what;
    if (peer.stays) staying.push_back(fd);
    else ::close(fd);
  }
  ExpectASecondStartFinds(*first, folder.path());
  for (int fd : staying) ::close(fd);
  Stop(*first);
}

// A first process that has stopped answering (stopped by a signal, its socket still taking
// connections) costs a second start a bounded wait, after which it gives up on it.
TEST_F(OwnRuntime, AFirstThatDoesNotAnswerIsGivenUp) {
  ASSERT_TRUE(folder.isValid());
  auto first = StartFirstIn(folder.path());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGSTOP), 0);
  auto second = StartHere();
  const bool ended = second->waitForFinished(15000);
  ::kill(static_cast<pid_t>(first->processId()), SIGCONT);
  ASSERT_TRUE(ended) << "the second start waits for ever";
  EXPECT_EQ(NextLine(*second), "FOUND");
  EXPECT_EQ(NextLine(*second), "NOT DONE");
  Stop(*first);
}

TEST_F(OwnRuntime, AStartAfterOneThatDiedReplacesItsSocket) {
  ASSERT_TRUE(folder.isValid());
  auto dying = StartFirstIn(folder.path());
  ASSERT_NE(dying, nullptr);
  dying->kill();
  ASSERT_TRUE(dying->waitForFinished(5000));
  ASSERT_FALSE(SocketPath().isEmpty()) << "a killed process leaves its socket file";

  auto first = StartFirstIn(folder.path());
  ASSERT_NE(first, nullptr);
  ExpectASecondStartFinds(*first, folder.path());
  Stop(*first);
}

TEST_F(OwnRuntime, ARuntimeFolderLongerThanASocketAddressHolds) {
  ASSERT_TRUE(folder.isValid());
  // sockaddr_un holds 108 bytes; the folder alone takes more.
  const QString deep = folder.filePath(QString(60, QLatin1Char('d')) + QStringLiteral("/") + QString(60, QLatin1Char('e')));
  ASSERT_TRUE(QDir().mkpath(deep));
  ASSERT_TRUE(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  auto first = StartFirstIn(deep);
  ASSERT_NE(first, nullptr);
  ExpectASecondStartFinds(*first, deep);
  Stop(*first);
}

// Whatever else stands at the socket's path stays as it is: a link is neither followed to connect
// nor removed, and a file that is not a socket is not removed either. The claim goes to a folder
// made for it instead, where a second start finds it.
TEST_F(OwnRuntime, ALinkOrFileAtTheSocketsPathIsLeftAlone) {
  ASSERT_TRUE(folder.isValid());
  // The path, from a claim whose process was killed and so left it.
  QString socket;
  {
    auto first = StartFirstIn(folder.path());
    ASSERT_NE(first, nullptr);
    socket = SocketPath();
    first->kill();
    first->waitForFinished(5000);
  }
  ASSERT_FALSE(socket.isEmpty());
  QTemporaryDir elsewhere;
  const QString decoyPath = elsewhere.filePath(QStringLiteral("decoy"));
  int decoy = Listening(decoyPath);
  ASSERT_GE(decoy, 0);

  const struct {
    const char* what;
    bool link;
  } planted[] = {{"a link to another socket", true}, {"a plain file", false}};
  for (const auto& p : planted) {
    QFile::remove(socket);
    if (p.link) {
      ASSERT_EQ(::symlink(QFile::encodeName(decoyPath).constData(), QFile::encodeName(socket).constData()), 0);
    } else {
      ASSERT_TRUE(QFile(socket).open(QIODevice::WriteOnly));
    }
    auto first = StartFirstIn(folder.path());
    ASSERT_NE(first, nullptr) << p.what;
    ExpectASecondStartFinds(*first, folder.path());
    Stop(*first);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &st), 0) << p.what << ": removed";
    EXPECT_EQ(S_ISLNK(st.st_mode), p.link) << p.what;
    EXPECT_EQ(S_ISREG(st.st_mode), !p.link) << p.what;
    EXPECT_LT(::accept(decoy, nullptr, nullptr), 0) << p.what << ": followed";
  }
  ::close(decoy);
}

// The inodes of the sockets this process has open.
std::set<ino_t> OpenSockets() {
  std::set<ino_t> sockets;
  for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    struct stat st {};
    if (::fstat(entry.toInt(), &st) == 0 && S_ISSOCK(st.st_mode)) sockets.insert(st.st_ino);
  }
  return sockets;
}

// Programs this process starts get none of the claim's descriptors: its lock, its listening
// socket, a connection it serves, and a stand-in's connection to another process's claim.
TEST_F(OwnRuntime, ProgramsStartedGetNoneOfTheClaimsDescriptors) {
  ASSERT_TRUE(folder.isValid());
  // This process's claims go to the test's folder too, until the test ends.
  struct RuntimeHere {
    explicit RuntimeHere(const QString& folder) { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder)); }
    ~RuntimeHere() {
      if (before.isNull()) qunsetenv("XDG_RUNTIME_DIR");
      else qputenv("XDG_RUNTIME_DIR", before);
    }
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
  } runtime(folder.path());
  const std::set<ino_t> before = OpenSockets();

  auto other = StartFirstIn(folder.path());
  ASSERT_NE(other, nullptr);
  const std::u16string own = (TestClassName() + QStringLiteral("-OWN")).toStdU16String();
  WNDCLASSW wc {0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, own.c_str()};
  ASSERT_NE(RegisterClassW(&wc), 0);
  // A connection to each claim's socket, the other process's and this one's, which this one serves.
  std::vector<int> peers;
  for (const QString& name : QDir(folder.path()).entryList({QStringLiteral("qv-instance-*.sock")}, QDir::System | QDir::Files))
    peers.push_back(ConnectedTo(folder.filePath(name)));
  ASSERT_EQ(peers.size(), 2u);
  Pump(100);
  HWND standIn = FindWindowW(TestClassName().toStdU16String().c_str(), nullptr);
  ASSERT_NE(standIn, nullptr);
  // One descriptor left to programs on purpose, which shows that the check sees such a leak.
  const int leaked = ::fcntl(peers.front(), F_DUPFD, 100);
  ASSERT_GE(leaked, 0);
  struct stat leakedSocket {};
  ::fstat(leaked, &leakedSocket);

  QProcess child;
  child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/$$/fd")});
  ASSERT_TRUE(child.waitForFinished(5000));
  const QByteArray inherited = child.readAllStandardOutput();
  const std::set<ino_t> after = OpenSockets();
  ::close(leaked);
  for (int fd : peers) ::close(fd);
  Stop(*other);

  EXPECT_TRUE(inherited.contains("socket:[" + QByteArray::number(static_cast<qulonglong>(leakedSocket.st_ino)) + "]")) << inherited.constData();
  EXPECT_FALSE(inherited.contains(QFile::encodeName(folder.path()))) << "the lock: " << inherited.constData();
  for (ino_t socket : after) {
    if (before.count(socket) || socket == leakedSocket.st_ino) continue;
    EXPECT_FALSE(inherited.contains("socket:[" + QByteArray::number(static_cast<qulonglong>(socket)) + "]")) << inherited.constData();
  }
}

}  // namespace

// ---- A neighbour in the temporary folder ------------------------------------------------------
// Without a runtime folder and a cache folder in a home of the user's alone, claims go to a folder
// made for the user in the temporary folder, which every user may write. A neighbour who comes
// first plants what they like at the names the user's processes look for there, and holds locks of
// their own (this test process plays the neighbour). Nothing planted is used: each start still
// finds the first and hands over to it, and what was planted stays as it was. Where the home
// holds the claims, nothing planted in the temporary folder splits two starts.

namespace {

class SharedTemporary : public ::testing::Test {
protected:
  // A start with the home `home`; by default one that is no folder, so that the claims go to the
  // temporary folder.
  std::unique_ptr<QProcess> Start(const QTemporaryDir& temporary, const QString& home = QString()) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.insert(QStringLiteral("HOME"), home.isEmpty() ? temporary.filePath(QStringLiteral("no-home")) : home);
    p->setProcessEnvironment(environment);
    p->start(HelperPath(), {QStringLiteral("0"), TestClassName()});
    return p;
  }

  // The names the user's processes look for.
  static QString Folder(int n = 0) {
    return QStringLiteral("qv-runtime-%1").arg(::geteuid()) + (n > 0 ? QStringLiteral(".%1").arg(n) : QString());
  }
  static QString ClaimName() {
    const QByteArray digest = QCryptographicHash::hash(TestClassName().toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("qv-instance-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(digest));
  }

  // A lock file held by the neighbour, as a claim's lock is held.
  bool HoldLockAt(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) return false;
    m_held.push_back(fd);
    return true;
  }
  // A folder of the neighbour's holding a held claim of the user's name.
  bool PlantFolderWithHeldClaim(const QString& path, mode_t mode) {
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 && ::chmod(QFile::encodeName(path).constData(), mode) == 0 &&
           HoldLockAt(path + QStringLiteral("/") + ClaimName() + QStringLiteral(".lock"));
  }

  void TearDown() override {
    for (int fd : m_held) ::close(fd);
  }

  std::vector<int> m_held;
};

// What is at each name below the folder, links not followed: its kind and, for a file, its size.
std::map<QString, QString> Listing(const QString& folder) {
  std::map<QString, QString> seen;
  QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
      seen[path] = QString::number(st.st_mode, 8) + QLatin1Char(' ') + QString::number(st.st_uid) + QLatin1Char(' ') + QString::number(st.st_size);
  }
  return seen;
}

TEST_F(SharedTemporary, WhatANeighbourPlantsLeavesTheClaimWorking) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::function<bool(const QTemporaryDir& temporary, const QTemporaryDir& elsewhere)> plant;
    int takenAway;  // the folder name whose plant the neighbour takes away later (-1: none)
  };
  const Case cases[] = {
      {"the fallback runtime folder of the user's name made by another user, and a held lock under the claim's old name",
       [&](const QTemporaryDir& temporary, const QTemporaryDir&) {
         const QString runtime = temporary.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER")));
         const QByteArray old = QCryptographicHash::hash(TestClassName().toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
         return ::mkdir(QFile::encodeName(runtime).constData(), 0777) == 0 && ::chmod(QFile::encodeName(runtime).constData(), 0777) == 0 &&
                (!root || ::chown(QFile::encodeName(runtime).constData(), 65534, 65534) == 0) &&
                HoldLockAt(temporary.filePath(QStringLiteral("qv-instance-") + QString::fromLatin1(old) + QStringLiteral(".lock")));
       }, -1},
      {"a folder anyone may write, with a held claim in it",
       [&](const QTemporaryDir& temporary, const QTemporaryDir&) { return PlantFolderWithHeldClaim(temporary.filePath(Folder()), 0777); }, 0},
      {"a folder others may enter, with a held claim in it",
       [&](const QTemporaryDir& temporary, const QTemporaryDir&) { return PlantFolderWithHeldClaim(temporary.filePath(Folder()), 0755); }, 0},
      {"a link to a private folder with a held claim in it",
       [&](const QTemporaryDir& temporary, const QTemporaryDir& elsewhere) {
         const QString target = elsewhere.filePath(QStringLiteral("private"));
         return PlantFolderWithHeldClaim(target, 0700) &&
                ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(temporary.filePath(Folder())).constData()) == 0;
       }, 0},
      {"a named pipe", [&](const QTemporaryDir& temporary, const QTemporaryDir&) {
         return ::mkfifo(QFile::encodeName(temporary.filePath(Folder())).constData(), 0666) == 0;
       }, 0},
      {"a plain file", [&](const QTemporaryDir& temporary, const QTemporaryDir&) {
         return QFile(temporary.filePath(Folder())).open(QIODevice::WriteOnly);
       }, 0},
      {"the user's own folder with a pipe at the lock's name, and a link at the second folder's name",
       [&](const QTemporaryDir& temporary, const QTemporaryDir& elsewhere) {
         const QByteArray folder = QFile::encodeName(temporary.filePath(Folder()));
         return ::mkdir(folder.constData(), 0700) == 0 &&
                ::mkfifo(QFile::encodeName(temporary.filePath(Folder() + QStringLiteral("/") + ClaimName() + QStringLiteral(".lock"))).constData(), 0666) == 0 &&
                ::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(temporary.filePath(Folder(1))).constData()) == 0;
       }, 1},
      {"a folder of another user with a held claim in it (as root only)",
       [&](const QTemporaryDir& temporary, const QTemporaryDir&) {
         const QString folder = temporary.filePath(Folder());
         return !root || (PlantFolderWithHeldClaim(folder, 0700) && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
       }, root ? 0 : -1},
  };
  for (const Case& c : cases) {
    QTemporaryDir temporary, elsewhere;
    ASSERT_TRUE(temporary.isValid() && elsewhere.isValid());
    // The temporary folder as the system has it: anyone may make names in it.
    ::chmod(QFile::encodeName(temporary.path()).constData(), 01777);
    ASSERT_TRUE(c.plant(temporary, elsewhere)) << c.what;
    const std::map<QString, QString> planted = Listing(elsewhere.path());

    auto first = Start(temporary);
    ASSERT_EQ(NextLine(*first), "FIRST") << c.what;
    ASSERT_EQ(NextLine(*first), "READY") << c.what;
    ASSERT_EQ(NextLine(*first), "ICONIC 1") << c.what;
    auto second = Start(temporary);
    ASSERT_TRUE(second->waitForFinished(5000)) << c.what;
    EXPECT_EQ(NextLine(*second), "FOUND ICONIC") << c.what;
    EXPECT_EQ(NextLine(*second), "DONE") << c.what;
    EXPECT_EQ(NextLine(*first), "ICONIC 0") << c.what;

    // The neighbour takes the plant away: the name is free now, yet the next start still finds
    // the claim where it is.
    if (c.takenAway >= 0) {
      const QString plant = temporary.filePath(Folder(c.takenAway));
      if (!QFile::remove(plant)) {
        ASSERT_TRUE(QDir(plant).removeRecursively()) << c.what;
      }
    }
    auto third = Start(temporary);
    ASSERT_TRUE(third->waitForFinished(5000)) << c.what;
    EXPECT_EQ(NextLine(*third), "FOUND") << c.what;
    Stop(*first);
    EXPECT_EQ(Listing(elsewhere.path()), planted) << c.what << ": something was made where a link led";
    for (int fd : m_held) ::close(fd);
    m_held.clear();
  }
}

// A neighbour who takes all seventeen names in the temporary folder leaves the claim in the cache
// folder of the user's home, where each start finds it.
TEST_F(SharedTemporary, WithEveryNameTakenTheClaimGoesToTheHome) {
  QTemporaryDir temporary, home;
  ASSERT_TRUE(temporary.isValid() && home.isValid());
  ::chmod(QFile::encodeName(temporary.path()).constData(), 01777);
  for (int n = 0; n <= 16; ++n) {
    const QByteArray name = QFile::encodeName(temporary.filePath(Folder(n)));
    switch (n % 3) {
      case 0: ASSERT_TRUE(PlantFolderWithHeldClaim(temporary.filePath(Folder(n)), 0777)); break;
      case 1: ASSERT_EQ(::mkfifo(name.constData(), 0666), 0); break;
      default: ASSERT_EQ(::symlink(QFile::encodeName(home.path()).constData(), name.constData()), 0); break;
    }
  }
  const std::map<QString, QString> planted = Listing(temporary.path());

  auto first = Start(temporary, home.path());
  ASSERT_EQ(NextLine(*first), "FIRST");
  ASSERT_EQ(NextLine(*first), "READY");
  ASSERT_EQ(NextLine(*first), "ICONIC 1");
  auto second = Start(temporary, home.path());
  ASSERT_TRUE(second->waitForFinished(5000));
  EXPECT_EQ(NextLine(*second), "FOUND ICONIC");
  EXPECT_EQ(NextLine(*second), "DONE");
  EXPECT_EQ(NextLine(*first), "ICONIC 0");
  Stop(*first);

  const QString folder = home.filePath(QStringLiteral(".cache/qv-runtime"));
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/") + ClaimName() + QStringLiteral(".lock")));
  // Nothing made or changed in the temporary folder (but the toolkit's own runtime folder).
  for (const auto& [path, what] : Listing(temporary.path())) {
    if (QFileInfo(path).fileName().startsWith(QStringLiteral("runtime-"))) continue;
    EXPECT_EQ(planted.count(path) ? planted.at(path) : QString(), what) << path.toStdString();
  }
}

// Two starts a few milliseconds apart while a neighbour puts a file at the first name in the
// temporary folder and takes it away again, over and over: never both first. With a home of the
// user's alone the claims are there whatever the temporary folder holds (the other names taken for
// good); without one, the plant sends the two starts to two names, and the later claim gives way.
TEST_F(SharedTemporary, APlantThatComesAndGoesNeverMakesTwoFirsts) {
  const struct {
    const char* what;
    bool home;
  } cases[] = {{"a home of the user's alone", true}, {"no home", false}};
  for (const auto& c : cases) {
    int both = 0, tries = 0;
    for (; tries < 15; ++tries) {
      QTemporaryDir temporary, home;
      ASSERT_TRUE(temporary.isValid() && home.isValid());
      ::chmod(QFile::encodeName(temporary.path()).constData(), 01777);
      if (c.home) {
        for (int n = 1; n <= 16; ++n) ASSERT_TRUE(QFile(temporary.filePath(Folder(n))).open(QIODevice::WriteOnly));
      }
      // A file comes and goes at the first name; a folder the user's processes made there stays.
      const QByteArray toggled = QFile::encodeName(temporary.filePath(Folder()));
      std::atomic<bool> stop {false};
      std::thread neighbour([&] {
        while (!stop) {
          const int fd = ::open(toggled.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
          if (fd >= 0) ::close(fd);
          std::this_thread::sleep_for(std::chrono::microseconds(700));
          ::unlink(toggled.constData());
          std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
      });
      auto a = Start(temporary, c.home ? home.path() : QString());
      QThread::msleep(3);
      auto b = Start(temporary, c.home ? home.path() : QString());
      const QByteArray lineA = NextLine(*a), lineB = NextLine(*b);
      stop = true;
      neighbour.join();
      ASSERT_FALSE(lineA.isEmpty() || lineB.isEmpty()) << c.what;
      both += lineA == "FIRST" && lineB == "FIRST";
      Stop(*a);
      Stop(*b);
    }
    EXPECT_EQ(both, 0) << c.what << ": two firsts in " << both << " of " << tries << " tries";
  }
}

}  // namespace
