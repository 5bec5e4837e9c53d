#include "batchstore/CQVBDEJournal.h"

#include "batchstore/CQVBDEDisk.h"
#include "batchstore/CQVBDEFS.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CQVBDEJournal::Hook CQVBDEJournal::s_hook = nullptr;

namespace {

constexpr char kHeader[] = "QVBDE intent 1\n";
constexpr size_t kHeaderSize = sizeof kHeader - 1;
// The progress line: the direction ('F' forward, 'B' undoing), ten digits and a line end.
constexpr size_t kProgressSize = 12;

std::string ProgressLine(char direction, size_t count) {
  char line[kProgressSize + 1];
  std::snprintf(line, sizeof line, "%c%010zu\n", direction, count);
  return line;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A path below the batch folder, checked as a whole before any part of it is used: no NUL or
// other control character (the system would cut the path at a NUL and act on another entry), no
// absolute path, no empty, "." or ".." part.
bool IsPlainRelative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('/', start);
    const std::string_view part = std::string_view(path).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

using Descriptor = __CQVBDEDisk::Descriptor;

// A name below the batch folder: the folder that holds it, reached through real folders only, and
// the last name of the path.
struct Place {
  Descriptor folder;
  std::string name;
};

// FALSE with errno ELOOP or ENOTDIR when a name on the way is a link or no folder, ENOENT when
// the folder is missing.
bool Locate(int batch, const std::string& relative, Place& place) {
  const size_t slash = relative.rfind('/');
  place.name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  place.folder = Descriptor(__CQVBDEDisk::OpenBelow(batch, slash == std::string::npos ? std::string() : relative.substr(0, slash)));
  return static_cast<bool>(place.folder);
}

bool IsLink(int folder, const std::string& name) { return S_ISLNK(__CQVBDEDisk::ModeAt(folder, name)); }

// Moves every file of an image entry; those already at the target were moved before an
// interruption. A file that is a link stops the move.
BOOL MoveEntryFiles(const Place& from, const Place& to) {
  std::vector<std::string> names;
  if (!__CQVBDEDisk::ListEntryFilesAt(from.folder.Get(), from.name, names)) return FALSE;
  for (const std::string& name : names)
    if (IsLink(from.folder.Get(), name) ||
        !__CQVBDEDisk::RenameNoReplaceAt(from.folder.Get(), name, to.folder.Get(), to.name + name.substr(from.name.size())))
      return FALSE;
  return TRUE;
}

}  // namespace

BOOL CQVBDEJournal::TrashPlace(std::string& place) {
  if (Batch() < 0) return FALSE;
  if (::mkdirat(m_batch, kTrashName, 0777) != 0 && !(errno == EEXIST && __CQVBDEDisk::IsFolderAt(m_batch, kTrashName))) return FALSE;
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char name[96];
  std::snprintf(name, sizeof name, "%s/%ld-%lld-%u", kTrashName, static_cast<long>(::getpid()),
                static_cast<long long>(now), ++m_trashCounter);
  place = name;
  return TRUE;
}

BOOL CQVBDEJournal::Redo(const Step& step) {
  Place to;
  if (Batch() < 0 || !Locate(m_batch, step.to, to)) return FALSE;
  switch (step.kind) {
    case stepMoveFolder: {
      Place from;
      // A source folder that is gone, or a source moved before an interruption: done when the
      // target is there.
      if (!Locate(m_batch, step.from, from) || !__CQVBDEDisk::ModeAt(from.folder.Get(), from.name)) {
        if (errno == ELOOP || errno == ENOTDIR) return FALSE;
        return __CQVBDEDisk::ModeAt(to.folder.Get(), to.name) != 0;
      }
      return !IsLink(from.folder.Get(), from.name) &&
             __CQVBDEDisk::RenameNoReplaceAt(from.folder.Get(), from.name, to.folder.Get(), to.name);
    }
    case stepMoveImage: {
      Place from;
      if (!Locate(m_batch, step.from, from)) return errno == ENOENT;
      return MoveEntryFiles(from, to);
    }
    case stepMakeFolder:
      return ::mkdirat(to.folder.Get(), to.name.c_str(), 0777) == 0 || (errno == EEXIST && __CQVBDEDisk::IsFolderAt(to.folder.Get(), to.name));
    case stepMakeImage: {
      const std::string file = to.name + ".tif";
      int fd = ::openat(to.folder.Get(), file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) return errno == EEXIST && S_ISREG(__CQVBDEDisk::ModeAt(to.folder.Get(), file));
      return ::close(fd) == 0;
    }
  }
  return FALSE;
}

BOOL CQVBDEJournal::Revert(const Step& step) {
  if (Batch() < 0) return FALSE;
  Place to, from;
  const bool reached = Locate(m_batch, step.to, to);
  // A step whose path passes a link never ran (Redo refuses it): there is nothing to undo.
  if (!reached && errno != ENOENT) return TRUE;
  if (!step.from.empty() && !Locate(m_batch, step.from, from) && errno != ENOENT) return TRUE;
  // What a step would have made or moved below a folder that is missing was never made.
  switch (step.kind) {
    case stepMoveFolder: {
      // Steps are undone last first, so a source that is there was never moved (or is back), and
      // whatever stands at the target then is not this step's to take.
      if (!from.folder) return FALSE;
      if (__CQVBDEDisk::ModeAt(from.folder.Get(), from.name)) return TRUE;
      return reached && !IsLink(to.folder.Get(), to.name) &&
             __CQVBDEDisk::RenameNoReplaceAt(to.folder.Get(), to.name, from.folder.Get(), from.name);
    }
    case stepMoveImage:
      if (!reached) return TRUE;
      return from.folder && MoveEntryFiles(to, from);
    case stepMakeFolder:
      return !reached || ::unlinkat(to.folder.Get(), to.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    case stepMakeImage:
      return !reached || ::unlinkat(to.folder.Get(), (to.name + ".tif").c_str(), 0) == 0 || errno == ENOENT;
  }
  return FALSE;
}

BOOL CQVBDEJournal::AvoidsLinks(const std::vector<Step>& steps) {
  if (Batch() < 0) return FALSE;
  for (const Step& step : steps) {
    const bool image = step.kind == stepMoveImage || step.kind == stepMakeImage;
    for (const std::string* path : { &step.from, &step.to }) {
      if (path->empty()) continue;
      Place place;
      // A folder on the way that is missing now may be made by an earlier step; a step that
      // finds it a link then fails.
      if (!Locate(m_batch, *path, place)) {
        if (errno == ENOENT) continue;
        return FALSE;
      }
      // An image's files are looked at when the step runs, which fails on a link among them.
      if (!image && IsLink(place.folder.Get(), place.name)) return FALSE;
    }
  }
  return TRUE;
}

BOOL CQVBDEJournal::WriteProgress(int fd, char direction, size_t count) const {
  std::string line = ProgressLine(direction, count);
  return ::pwrite(fd, line.data(), line.size(), kHeaderSize) == static_cast<ssize_t>(line.size());
}

CQVBDEJournal::Outcome CQVBDEJournal::RunFrom(const std::vector<Step>& steps, int fd, size_t next) {
  for (size_t i = next; i < steps.size(); ++i) {
    int before = s_hook ? s_hook(static_cast<int>(i), false) : 0;
    if (before == 2) return Outcome::stopped;
    if (before == 1 || !Redo(steps[i])) {
      m_failedAt = i;
      return Outcome::failed;
    }
    int after = s_hook ? s_hook(static_cast<int>(i), true) : 0;
    if (after == 2) return Outcome::stopped;
    if (after == 1 || !WriteProgress(fd, 'F', i + 1)) {
      m_failedAt = i;
      return Outcome::failed;
    }
  }
  return Outcome::done;
}

BOOL CQVBDEJournal::Undo(const std::vector<Step>& steps, int fd, size_t doneCount) {
  if (!WriteProgress(fd, 'B', doneCount)) return FALSE;
  for (size_t i = doneCount; i-- > 0;) {
    if (!Revert(steps[i]) || !WriteProgress(fd, 'B', i)) return FALSE;
  }
  return TRUE;
}

BOOL CQVBDEJournal::ReadRecord(int fd, std::vector<Step>& steps, char& direction, size_t& count) const {
  // Only a plain file of our own (not a second name of another file) within the bound is read.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxRecordSize)
    return FALSE;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FALSE;
    done += static_cast<size_t>(n);
  }
  if (bytes.compare(0, kHeaderSize, kHeader) != 0 || bytes.size() < kHeaderSize + kProgressSize) return FALSE;

  direction = bytes[kHeaderSize];
  if ((direction != 'F' && direction != 'B') || bytes[kHeaderSize + kProgressSize - 1] != '\n') return FALSE;
  count = 0;
  for (size_t i = kHeaderSize + 1; i < kHeaderSize + kProgressSize - 1; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return FALSE;
    count = count * 10 + static_cast<size_t>(bytes[i] - '0');
  }
  steps.clear();
  size_t at = kHeaderSize + kProgressSize;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) return FALSE;
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
    if (tab1 != 1 || tab2 == std::string::npos) return FALSE;
    Step step { line[0], line.substr(2, tab2 - 2), line.substr(tab2 + 1) };
    bool makes = step.kind == stepMakeFolder || step.kind == stepMakeImage;
    bool moves = step.kind == stepMoveFolder || step.kind == stepMoveImage;
    if (!(makes && step.from.empty()) && !(moves && IsPlainRelative(step.from))) return FALSE;
    if (!IsPlainRelative(step.to)) return FALSE;
    steps.push_back(std::move(step));
  }
  return count <= steps.size();
}

void CQVBDEJournal::EmptyTrash() {
  if (Batch() >= 0) __CQVBDEDisk::RemoveTreeAt(m_batch, kTrashName);
}

BOOL CQVBDEJournal::Run(const std::vector<Step>& steps) {
  if (steps.empty()) return TRUE;
  if (HasDamaged()) {
    SetLastError(ERROR_FILE_CORRUPT);
    return FALSE;
  }
  if (Batch() < 0) return FALSE;
  std::string record = kHeader + ProgressLine('F', 0);
  for (const Step& step : steps) record += std::string(1, step.kind) + "\t" + step.from + "\t" + step.to + "\n";
  // A record that recovery would not read is never written: the operation is refused whole.
  if (record.size() > kMaxRecordSize) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }

  // The record is written whole beside its place, as a new file under a name of its own (never
  // through a link planted beside it), and renamed into place, so a record found is whole.
  std::string fresh;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    char name[96];
    std::snprintf(name, sizeof name, "%s%ld-%u", kFreshPrefix, static_cast<long>(::getpid()), ++m_trashCounter);
    fresh = name;
    fd = ::openat(m_batch, fresh.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return FALSE;
  }
  if (fd < 0) return FALSE;
  if (!WriteAll(fd, record) || ::fsync(fd) != 0 || ::renameat(m_batch, fresh.c_str(), m_batch, kRecordName) != 0) {
    ::close(fd);
    ::unlinkat(m_batch, fresh.c_str(), 0);
    return FALSE;
  }
  ::fsync(m_batch);

  Outcome outcome = RunFrom(steps, fd, 0);
  BOOL result = FALSE;
  bool clean = false;
  if (outcome == Outcome::done) {
    result = TRUE;
    clean = true;
  } else if (outcome == Outcome::failed) {
    clean = Undo(steps, fd, m_failedAt + 1);
  }
  ::close(fd);
  if (clean) {
    ::unlinkat(m_batch, kRecordName, 0);
    EmptyTrash();
  }
  return result;
}

BOOL CQVBDEJournal::SetAside() {
  if (Batch() < 0) return FALSE;
  // A bound keeps a batch whose folder is full of them from looping long.
  for (int n = 1; n <= 1000; ++n) {
    const std::string name = n == 1 ? std::string(kDamagedName) : std::string(kDamagedName) + "." + std::to_string(n);
    if (__CQVBDEDisk::ModeAt(m_batch, name)) continue;
    if (__CQVBDEDisk::RenameNoReplaceAt(m_batch, kRecordName, m_batch, name)) return TRUE;
    if (errno != EEXIST) return FALSE;
  }
  return FALSE;
}

BOOL CQVBDEJournal::HasDamaged() const {
  std::vector<std::string> names;
  if (m_batch < 0 || !__CQVBDEDisk::ListNamesAt(m_batch, names)) return FALSE;
  return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with(kDamagedName); }) ? TRUE : FALSE;
}

void CQVBDEJournal::RemoveFreshRecords() {
  // Under the batch's lock every record still being written is a dead writer's; what is no plain
  // file at such a name is nobody's record and stays.
  std::vector<std::string> names;
  if (!__CQVBDEDisk::ListNamesAt(m_batch, names)) return;
  for (const std::string& name : names)
    if (name.starts_with(kFreshPrefix)) beneath::RemoveFileAt(m_batch, name);
}

BOOL CQVBDEJournal::ReplayRecord(bool& damaged) {
  // Never through a link, never waiting for a pipe's writer.
  Descriptor record(::openat(m_batch, kRecordName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!record) {
    // A link, a pipe or a socket in the record's place is no record; a record this user may not
    // write is left to one who may.
    damaged = errno == ELOOP || errno == ENXIO || errno == EISDIR;
    return FALSE;
  }
  std::vector<Step> steps;
  char direction = 'F';
  size_t count = 0;
  if (!ReadRecord(record.Get(), steps, direction, count) || !AvoidsLinks(steps)) {
    damaged = true;
    return FALSE;
  }
  bool clean = false;
  if (direction == 'B') {
    clean = Undo(steps, record.Get(), count);
  } else {
    Outcome outcome = RunFrom(steps, record.Get(), count);
    clean = outcome == Outcome::done || (outcome == Outcome::failed && Undo(steps, record.Get(), m_failedAt + 1));
  }
  if (!clean) return FALSE;
  ::unlinkat(m_batch, kRecordName, 0);
  EmptyTrash();
  return TRUE;
}

BOOL CQVBDEJournal::Recover() {
  if (Batch() < 0) return FALSE;
  RemoveFreshRecords();
  if (!__CQVBDEDisk::ModeAt(m_batch, kRecordName)) {
    if (__CQVBDEDisk::ModeAt(m_batch, kTrashName)) EmptyTrash();
    return TRUE;
  }
  bool damaged = false;
  try {
    if (ReplayRecord(damaged)) return TRUE;
  } catch (...) {
    // A record whose replay throws is one that cannot be carried out.
    damaged = true;
  }
  if (!damaged) return FALSE;
  // Left where it is the record would stop every call on the batch; set aside, it stops only
  // changes of the tree until someone has looked at it.
  SetAside();
  SetLastError(ERROR_FILE_CORRUPT);
  return FALSE;
}
