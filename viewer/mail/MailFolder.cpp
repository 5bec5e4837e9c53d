#include "viewer/mail/MailFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr char kPrefix[] = "qv-mail-";
constexpr size_t kSuffixLength = 6;  // as mkdtemp fills it
constexpr char kMark[] = ".in-use";
// A folder without a mark (made by a viewer that did not lock one) is taken for left behind once
// it has not changed for this long.
constexpr time_t kUnmarkedAge = 24 * 60 * 60;
// A start opens no more of the user's own mail folders than this; the next start goes on with
// what is left.
constexpr size_t kMostLooked = 256;

std::string TemporaryFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : folder.string();
}

bool IsMailFolderName(std::string_view name) {
  if (name.size() != sizeof kPrefix - 1 + kSuffixLength || !name.starts_with(kPrefix)) return false;
  for (size_t i = sizeof kPrefix - 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The marks of folders kept for the web mail program: locked until the process ends.
void HoldUntilExit(beneath::Descriptor& mark) {
  static std::mutex guard;
  static std::vector<int>* held = new std::vector<int>;
  const std::lock_guard<std::mutex> lock(guard);
  held->push_back(mark.Release());
}

// Empties the open folder of what a mail put there (files, and links as themselves) and removes
// it from `parent` under `name`, provided the name still leads to the folder held.
bool RemoveMailFolder(int parent, const std::string& name, int folder) {
  std::vector<std::string> names;
  if (!beneath::List(folder, names, true, 10000)) return false;
  for (const std::string& entry : names) ::unlinkat(folder, entry.c_str(), 0);
  struct stat held {}, there {};
  if (::fstat(folder, &held) != 0 || ::fstatat(parent, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
      held.st_dev != there.st_dev || held.st_ino != there.st_ino) {
    return false;
  }
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

bool CMailFolder::Make() {
  std::string path = TemporaryFolder() + "/" + kPrefix + std::string(kSuffixLength, 'X');
  if (!::mkdtemp(path.data())) return false;
  m_path = path;
  m_folder.Reset(beneath::OpenFolder(path));
  if (m_folder) {
    m_mark.Reset(::openat(m_folder.Get(), kMark, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  }
  // The mark says whose folder it is once it is locked: a mark without it is one being made.
  const std::string owner = std::to_string(::getpid()) + "\n";
  if (!m_folder || !m_mark || ::flock(m_mark.Get(), LOCK_EX | LOCK_NB) != 0 ||
      ::write(m_mark.Get(), owner.data(), owner.size()) != static_cast<ssize_t>(owner.size())) {
    m_mark.Reset();
    if (m_folder) RemoveMailFolder(AT_FDCWD, m_path, m_folder.Get());
    m_folder.Reset();
    m_path.clear();
    return false;
  }
  return true;
}

CMailFolder::~CMailFolder() {
  if (!m_folder) return;
  if (m_keep) {
    HoldUntilExit(m_mark);
    return;
  }
  RemoveMailFolder(AT_FDCWD, m_path, m_folder.Get());
}

namespace {

// Removes the folder `name` in the open temporary folder when it is a viewer's mail folder left
// behind.
bool RemoveIfLeftBehind(int temporary, const std::string& name) {
  // Never through a link, never waiting; the user's own folder of the mode a viewer gives it.
  const beneath::Descriptor folder(::openat(temporary, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat facts {};
  if (!folder || ::fstat(folder.Get(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid() ||
      (facts.st_mode & 07777) != 0700) {
    return false;
  }
  const beneath::Descriptor mark(::openat(folder.Get(), kMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat markFacts {};
  const bool young = std::time(nullptr) - facts.st_mtime < kUnmarkedAge;
  if (mark) {
    // A viewer that runs holds its lock, and one that is making its folder has not yet written
    // its mark; a mark that is no plain file is no viewer's.
    if (::flock(mark.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(mark.Get(), &markFacts) != 0 || !S_ISREG(markFacts.st_mode) ||
        (markFacts.st_size == 0 && young)) {
      return false;
    }
  } else if (errno != ENOENT || young) {
    return false;
  }
  return RemoveMailFolder(temporary, name, folder.Get());
}

}  // namespace

int RemoveLeftoverMailFolders() {
  const beneath::Descriptor temporary(beneath::OpenFolder(TemporaryFolder()));
  if (!temporary) return 0;
  // Anybody may make names in the temporary folder, millions of them and of a mail folder's name:
  // every name is walked past, and only those of folders of the user's own (told by their status,
  // without opening them) are kept, so that no number of others' names hides the user's leftovers.
  const uid_t user = ::geteuid();
  std::vector<std::string> names;
  beneath::ForEachName(temporary.Get(), 0, [&](const char* name, unsigned char type) {
    struct stat facts {};
    if ((type == DT_DIR || type == DT_UNKNOWN) && IsMailFolderName(name) &&
        ::fstatat(temporary.Get(), name, &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(facts.st_mode) &&
        facts.st_uid == user && (facts.st_mode & 07777) == 0700)
      names.emplace_back(name);
    return names.size() < kMostLooked;
  });
  int removed = 0;
  for (const std::string& name : names) removed += RemoveIfLeftBehind(temporary.Get(), name) ? 1 : 0;
  return removed;
}
