#pragma once
// What a neighbour who may write a shared folder can put at any name in it, and the victim's
// private files those plants lead to, for tests that run every operation of a store with each
// plant at each name it touches:
//
//   - a link to the victim's private file, and one to the victim's private folder;
//   - a named pipe (a reader that opens it without O_NONBLOCK waits for ever);
//   - a sparse file of 1 GB (a reader without a bound takes seconds and a gigabyte);
//   - a set-uid, set-gid file of the neighbour's (a copy that keeps its mode runs as its owner);
//   - a folder with a file in it, where a name of a file is looked for (not in EveryPlant).
//
// The victim's home is a 0700 folder beside the shared one; Snapshot() takes its bytes, modes and
// listing so that a test can say nothing of it was read into the store, written or deleted.
// SetIdFilesUnder() lists what an operation made that a neighbour could run as the victim.

#include "platform/core/tests/TestFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class Plant { LinkToFile, LinkToFolder, Fifo, Sparse, SetUid, Folder };

inline const std::vector<Plant>& EveryPlant() {
  static const std::vector<Plant> all { Plant::LinkToFile, Plant::LinkToFolder, Plant::Fifo, Plant::Sparse, Plant::SetUid };
  return all;
}

inline const char* PlantName(Plant plant) {
  switch (plant) {
  case Plant::LinkToFile: return "a link to a private file";
  case Plant::LinkToFolder: return "a link to a private folder";
  case Plant::Fifo: return "a named pipe";
  case Plant::Sparse: return "a sparse file of 1 GB";
  case Plant::SetUid: return "a set-uid file";
  case Plant::Folder: return "a folder";
  }
  return "?";
}

// The victim's private files, in "victim/" of a test folder: a file whose bytes are recognisable
// wherever they turn up, and a folder with a page and a key.
class VictimHome {
public:
  static constexpr const char* kSecret = "VICTIM-PRIVATE-7f3a";

  explicit VictimHome(const TestFolder& folder) : m_folder(folder) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder.Native("victim"), ignored);
    m_folder.MakeFolder("victim/private/00000001");
    m_folder.Write("victim/secret", std::string(kSecret) + " key material");
    m_folder.Write("victim/private/notes", std::string(kSecret) + " notes");
    m_folder.Write("victim/private/00000001/00000001.tif", std::string(kSecret) + " page");
    ::chmod(m_folder.Native("victim/secret").c_str(), 0600);
    ::chmod(m_folder.Native("victim").c_str(), 0700);
  }

  std::string File() const { return m_folder.Native("victim/secret"); }
  std::string Folder() const { return m_folder.Native("victim/private"); }

  // Every name below the home with its mode and, for a file, its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> seen;
    const std::string home = m_folder.Native("victim");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
      struct stat st;
      if (::lstat(entry.path().c_str(), &st) != 0) continue;
      std::string what = std::to_string(st.st_mode);
      if (S_ISREG(st.st_mode)) what += " " + m_folder.Read(std::filesystem::relative(entry.path(), m_folder.Native()).string());
      seen[std::filesystem::relative(entry.path(), home).string()] = what;
    }
    return seen;
  }

private:
  const TestFolder& m_folder;
};

// Puts the plant at `relative` in the test folder, in place of whatever stood there (moved aside
// to "<relative>.was" so that a test can put it back). False when it could not be made.
inline bool PlantAt(const TestFolder& folder, const std::string& relative, Plant plant, const VictimHome& victim) {
  const std::string at = folder.Native(relative);
  struct stat st;
  if (::lstat(at.c_str(), &st) == 0 && ::rename(at.c_str(), (at + ".was").c_str()) != 0) return false;
  switch (plant) {
  case Plant::LinkToFile: return ::symlink(victim.File().c_str(), at.c_str()) == 0;
  case Plant::LinkToFolder: return ::symlink(victim.Folder().c_str(), at.c_str()) == 0;
  case Plant::Fifo: return ::mkfifo(at.c_str(), 0666) == 0;
  case Plant::Sparse: {
    const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    const bool made = fd >= 0 && ::ftruncate(fd, 1LL << 30) == 0;
    if (fd >= 0) ::close(fd);
    return made;
  }
  case Plant::SetUid: {
    folder.Write(relative, "#!/bin/sh\nid\n");
    return ::chmod(at.c_str(), 06755) == 0;
  }
  case Plant::Folder: {
    if (::mkdir(at.c_str(), 0777) != 0) return false;
    folder.Write(relative + "/kept", "the neighbour's");
    return true;
  }
  }
  return false;
}

// Takes the plant away again and puts back what stood there.
inline void UnplantAt(const TestFolder& folder, const std::string& relative) {
  const std::string at = folder.Native(relative);
  std::error_code ignored;
  std::filesystem::remove_all(at, ignored);
  ::rename((at + ".was").c_str(), at.c_str());
}

// The files below `relative` (links not followed) that carry a set-uid or set-gid bit, but for the
// plant itself at `plant`; `holdsSecret` is set when any of them holds the victim's secret.
inline std::vector<std::string> SetIdFilesUnder(const TestFolder& folder, const std::string& relative, const std::string& plant = "",
                                                bool* holdsSecret = nullptr) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder.Native(relative), error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!plant.empty() && it->path() == folder.Native(plant)) continue;
    if (st.st_mode & (S_ISUID | S_ISGID)) found.push_back(it->path().string());
    if (holdsSecret && st.st_size < (1 << 20)) {
      const std::string bytes = folder.Read(std::filesystem::relative(it->path(), folder.Native()).string());
      if (bytes.find(VictimHome::kSecret) != std::string::npos) *holdsSecret = true;
    }
  }
  return found;
}

// What stands at the plant's place, as itself (device and inode), taken right after PlantAt.
inline std::pair<dev_t, ino_t> PlantIdentity(const TestFolder& folder, const std::string& relative) {
  struct stat st {};
  return ::lstat(folder.Native(relative).c_str(), &st) == 0 ? std::make_pair(st.st_dev, st.st_ino) : std::make_pair(dev_t {}, ino_t {});
}

// SetIdFilesUnder for an operation that may write a file of its own in the plant's place (a copy
// put back where a set-uid file was planted): the plant is left out only while it is still the
// file that was planted, told by `planted` (PlantIdentity).
inline std::vector<std::string> SetIdFilesMadeUnder(const TestFolder& folder, const std::string& relative, const std::string& plant,
                                                    std::pair<dev_t, ino_t> planted, bool* holdsSecret = nullptr) {
  std::vector<std::string> made;
  for (const std::string& path : SetIdFilesUnder(folder, relative, "", holdsSecret)) {
    if (plant.empty() || path != folder.Native(plant) || PlantIdentity(folder, plant) != planted) made.push_back(path);
  }
  return made;
}

// After an operation with a plant at `planted` in the store below `store`: the victim's home is as
// it was, nothing in the store holds the victim's secret or is a set-id file the operation made, and
// no set-id file was left in the temporary folder `tmp`.
inline void ExpectTheVictimLeftAlone(const TestFolder& folder, const VictimHome& victim, const std::map<std::string, std::string>& before,
                                     const std::string& store, const std::string& planted,
                                     const std::pair<dev_t, ino_t>& plantIdentity, const std::string& tmp) {
  EXPECT_EQ(victim.Snapshot(), before) << "the victim's files were read into, changed or deleted";
  bool secret = false;
  EXPECT_EQ(SetIdFilesMadeUnder(folder, store, planted, plantIdentity, &secret), std::vector<std::string> {});
  EXPECT_FALSE(secret) << "the victim's secret reached the store";
  EXPECT_EQ(SetIdFilesUnder(folder, tmp), std::vector<std::string> {});
}
