/*
 * Implements the Win32 file and folder calls over POSIX. Each entry point turns its wide path into
 * a native one with Resolved and runs the POSIX call. It then turns errno into a Win32 last error
 * through FailWith or FailOnPath. Copies go through CopyContents, which fills a CAtomicFile and
 * commits it only after the bytes, permissions and times are set; MovePath renames, and across
 * file systems falls back to that copy followed by unlink. ListMatches builds each search whole up
 * front. Its find handle is a heap FindState kept in one process-wide set under a mutex, so
 * FindNextFileW and FindClose refuse any handle not in that set.
 */
#include "platform/core/fileapi.h"

#include "platform/core/CAtomicFile.h"
#include "platform/core/coreinternal.h"
#include "platform/core/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

using namespace std::literals;

namespace {

// The text after the last '/', or all of it when there is none: "/x" gives "x" and "a/b/" gives
// "".
std::string_view NameOf(std::string_view native) {
  const size_t slash = native.rfind('/');
  return slash == std::string_view::npos ? native : native.substr(slash + 1);
}

// Successful calls clear the last error, so GetLastError read after a success shows ERROR_SUCCESS
// rather than an older code.
BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FailWith(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Hands an errno value and the native path it concerns to SetPathError, which sets the Win32 code;
// it answers FALSE so callers can return it directly.
BOOL FailOnPath(int error, const std::string& native) {
  qvcore::SetPathError(error, native);
  return FALSE;
}

// The native path of a non-empty path argument; empty for null or "".
std::string Resolved(LPCWSTR path) { return path && *path ? ResolvePath(path) : std::string(); }

// ---- copying -------------------------------------------------------------------------------

// Copies only plain files, as CFile reads only those: opening a pipe would wait for a writer, and
// a device could give bytes for ever.
int CopyContents(const std::string& source, const std::string& target) {
  // O_NONBLOCK keeps the open from waiting on a pipe with no writer; the type is then checked with
  // fstat on this same descriptor, so the file checked is the file read.
  int in;
  do {
    in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (in < 0 && errno == EINTR);
  // The result is an errno value throughout, and 0 means the copy is in place.
  if (in < 0) return errno;
  struct stat st;
  // fstat failure keeps its errno, a folder gives EISDIR, any other non-regular type gives EACCES,
  // and a regular file gives 0.
  const int unusable = ::fstat(in, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EACCES : 0;
  if (unusable) {
    ::close(in);
    return unusable;
  }
  // The copy becomes the target only at Commit; each failure below returns before it, so the
  // earlier target stays as it was.
  CAtomicFile out;
  CFileException error;
  const CString targetPath = PathFromNative(target);
  if (!out.Open(targetPath, CFile::modeReadWrite, &error)) {
    ::close(in);
    return static_cast<int>(error.m_lOsError);
  }
  int failure = 0;
  // Reads of 64 KiB; a short read is written as it is, and only a read of 0 (end of file) ends the
  // loop.
  std::vector<BYTE> buffer(1 << 16);
  try {
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = errno;
        break;
      }
      if (n == 0) break;
      // Write reports failure by throwing a CFileException pointer, caught below and released with
      // Delete.
      out.Write(buffer.data(), static_cast<UINT>(n));
    }
  } catch (CFileException* e) {
    failure = static_cast<int>(e->m_lOsError);
    e->Delete();
  }
  ::close(in);
  // The permissions, never a set-uid, set-gid or sticky bit: the copy is the caller's.
  if (!failure && ::fchmod(out.m_hFile, st.st_mode & 0777) != 0) failure = errno;
  // st still holds the source's fstat result; access and modification times are set through the
  // open target so they belong to the file Commit installs.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (!failure && ::futimens(out.m_hFile, times) != 0) failure = errno;
  if (failure) return failure;
  // Only Commit can still fail here; 0 once the target has been replaced.
  return out.Commit(&error) ? 0 : static_cast<int>(error.m_lOsError);
}

// ---- pattern matching ----------------------------------------------------------------------

std::u16string Folded(std::u16string_view text) {
  // Each UTF-16 unit is folded on its own, so pattern and name are compared unit by unit.
  std::u16string folded(text);
  for (auto& unit : folded) unit = FoldLower(unit);
  return folded;
}

// A pattern with neither '*' nor '?' names one entry, which is looked up directly instead of by
// reading the folder.
bool HasWildcards(std::u16string_view pattern) { return pattern.find_first_of(u"*?") != std::u16string_view::npos; }

// '*' matches any run of characters and '?' one character; both sides are folded already.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  // Greedy matching with one point to return to: starP is the last '*' seen and starN where the
  // name stood then. On a mismatch the star takes one more unit and matching resumes after it. For
  // "a*c" against "abc": 'a' matches, '*' sets starP 1 and starN 1, 'c' fails against 'b', the
  // star takes 'b' (n 2), then 'c' matches.
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Windows' reading of a pattern: "*.*" is every name, and "name.*" also matches "name" itself.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  // The second test strips ".*" and tries again, so "readme.*" matches "readme" through the
  // pattern "readme".
  if (pattern == u"*.*"sv || Matches(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*"sv &&
         Matches(pattern.substr(0, pattern.size() - 2), name);
}

bool FillFindData(const std::string& native, WIN32_FIND_DATAW& data) {
  struct stat st;
  // lstat, so a symbolic link is described itself rather than what it leads to; false with errno
  // set when the entry is gone.
  if (::lstat(native.c_str(), &st) != 0) return false;
  data = WIN32_FIND_DATAW {};
  data.dwFileAttributes = qvcore::AttributesOf(native, st);
  data.ftLastWriteTime = qvcore::FileTimeOf(st.st_mtim);
  data.ftCreationTime = data.ftLastWriteTime;  // POSIX keeps no creation time
  data.ftLastAccessTime = qvcore::FileTimeOf(st.st_atim);
  // Only a regular file reports a size; 5 GiB (0x140000000) gives nFileSizeHigh 1 and nFileSizeLow
  // 0x40000000.
  const auto size = S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  const CString name = PathFromNative(NameOf(native));
  // The name is cut to MAX_PATH - 1 units; the zeroed struct supplies the terminator.
  std::copy_n(name.GetString(), std::min(name.GetLength(), MAX_PATH - 1), data.cFileName);
  return true;
}

// "." and ".." first, then by name without regard to case, then by code unit.
bool ListedBefore(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
  // A strict order for std::sort: the rank puts "." then "..", CompareNoCase decides next, and the
  // code-unit comparison breaks ties, so "A" comes before "a" whatever order readdir gave.
  const std::u16string_view nameA(a.cFileName), nameB(b.cFileName);
  const int rankA = nameA == u"."sv ? 0 : nameA == u".."sv ? 1 : 2;
  const int rankB = nameB == u"."sv ? 0 : nameB == u".."sv ? 1 : 2;
  if (rankA != rankB) return rankA < rankB;
  const CString foldedA(nameA);
  if (const int order = foldedA.CompareNoCase(b.cFileName)) return order < 0;
  return nameA < nameB;
}

// ---- find handles ----------------------------------------------------------------------------

struct FindState {
  // entries is the whole sorted listing; next is the index FindNextFileW answers next, starting at
  // 1 because FindFirstFileW hands out entry 0.
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 1;
};

struct FindTable {
  std::mutex lock;
  // Every handle given out and not yet closed; a handle is dereferenced only after it is found
  // here under the lock.
  std::unordered_set<FindState*> live;
};

FindTable& Finds() {
  // Allocated once and never freed, so calls made while statics are being destroyed still find it.
  static auto* table = new FindTable;
  return *table;
}

}  // namespace

namespace qvcore {

// Answers 0 or an errno. lstat makes a link count as a file even when it leads to a folder, so
// unlink removes the link; a real folder is refused with EISDIR.
int DeleteNative(const std::string& native) {
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ::unlink(native.c_str()) == 0 ? 0 : errno;
}

int MovePath(LPCWSTR source, LPCWSTR target, DWORD flags) {
  const std::string from = Resolved(source);
  std::string to = Resolved(target);
  // A missing source gives ENOENT and a missing target EINVAL; MoveFileExW turns either into a
  // Win32 code.
  if (from.empty() || to.empty()) return from.empty() ? ENOENT : EINVAL;
  struct stat sourceStat;
  if (::lstat(from.c_str(), &sourceStat) != 0) return errno;
  struct stat targetStat;
  // The replace rules apply only when the target exists; a missing target goes straight to rename.
  if (::lstat(to.c_str(), &targetStat) == 0) {
    if (to == from) {
      // The target is the source under another spelling: a change of case keeps the new one.
      const size_t slash = to.rfind('/');
      // Keeps the resolved folder and takes the last component as the caller spelled it. With
      // source "/d/readme" and target "/d/README", both resolve to "/d/readme", so to becomes
      // "/d/README" and the rename goes ahead.
      to = to.substr(0, slash == std::string::npos ? 0 : slash + 1) + std::string(NameOf(PathToNative(target)));
      if (to == from) return 0;
    } else if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      return EEXIST;
    } else if (S_ISDIR(targetStat.st_mode) || S_ISDIR(sourceStat.st_mode)) {
      return EACCES;  // a folder neither replaces nor is replaced
    }
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  // Only a cross-device failure for a regular file, with MOVEFILE_COPY_ALLOWED, falls back to
  // copying; any other rename error is answered as it is.
  if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(sourceStat.st_mode)) return errno;
  if (const int failure = CopyContents(from, to)) return failure;
  // The source is unlinked only after CopyContents has committed the copy; if unlink fails, both
  // files remain.
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// root gets the searched folder and entries the matches sorted by ListedBefore; FALSE with the
// last error set when nothing is found.
BOOL ListMatches(LPCWSTR pattern, CString& root, std::vector<WIN32_FIND_DATAW>& entries) {
  root.Empty();
  entries.clear();
  // A null or empty pattern lists everything in the current folder.
  const std::u16string full = FullPath(pattern && *pattern ? std::u16string_view(pattern) : std::u16string_view(u"*.*"));
  if (full.empty()) return FailWith(ErrorFromErrno(errno));
  const size_t slash = full.rfind(u'/');
  const std::u16string_view namePattern = std::u16string_view(full).substr(slash + 1);
  const std::string folder = ResolveNativePath(PathToNative(full.substr(0, slash + 1).c_str()));
  root = PathFromNative(folder);
  // A pattern ending in '/' names a folder rather than entries, and finds nothing.
  if (namePattern.empty()) return FailWith(ERROR_FILE_NOT_FOUND);

  // The single named entry is resolved without regard to case and described on its own; when it is
  // missing, SetPathError picks the code.
  if (!HasWildcards(namePattern)) {
    WIN32_FIND_DATAW data;
    const std::string native = ResolvePath(full.c_str());
    if (!FillFindData(native, data)) return FailOnPath(errno, native);
    entries.push_back(data);
    return Succeed();
  }
  DIR* dir = ::opendir(folder.c_str());
  // A missing folder, or a non-folder on the way, gives ERROR_PATH_NOT_FOUND, unlike a folder with
  // no match.
  if (!dir) return FailWith(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
  const std::u16string wanted = Folded(namePattern);
  while (const dirent* entry = ::readdir(dir)) {
    WIN32_FIND_DATAW data;
    // Every readdir name, "." and ".." included, is folded and matched; an entry that FillFindData
    // cannot describe, such as one removed since readdir, is skipped.
    if (MatchesPattern(wanted, Folded(PathFromNative(entry->d_name).View())) && FillFindData(folder + entry->d_name, data))
      entries.push_back(data);
  }
  ::closedir(dir);
  if (entries.empty()) return FailWith(ERROR_FILE_NOT_FOUND);
  std::sort(entries.begin(), entries.end(), ListedBefore);
  return Succeed();
}

}  // namespace qvcore

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  const std::string native = Resolved(path);
  if (native.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  // Mode 0777 is narrowed by the process umask; a missing parent gives ERROR_PATH_NOT_FOUND.
  if (::mkdir(native.c_str(), 0777) == 0) return Succeed();
  return FailWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  const std::string native = Resolved(path);
  struct stat st;
  if (native.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  if (::lstat(native.c_str(), &st) != 0) return FailOnPath(errno, native);
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder goes as the folder would; the folder it leads to stays.
    if (!(qvcore::AttributesOf(native, st) & FILE_ATTRIBUTE_DIRECTORY)) return FailWith(ERROR_DIRECTORY);
    return ::unlink(native.c_str()) == 0 ? Succeed() : FailOnPath(errno, native);
  }
  // Any other non-folder, a plain file included, gives ERROR_DIRECTORY.
  if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  if (::rmdir(native.c_str()) == 0) return Succeed();
  // POSIX lets rmdir report a folder that is not empty with EEXIST as well as ENOTEMPTY; EEXIST is
  // mapped here and ENOTEMPTY goes through ErrorFromErrno.
  return FailWith(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
}

BOOL DeleteFileW(LPCWSTR path) {
  const std::string native = Resolved(path);
  if (native.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  const int failure = qvcore::DeleteNative(native);
  return failure ? FailOnPath(failure, native) : Succeed();
}

BOOL CopyFileW(LPCWSTR source, LPCWSTR target, BOOL failIfExists) {
  const std::string from = Resolved(source);
  const std::string to = Resolved(target);
  if (from.empty() || to.empty()) return FailWith(from.empty() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  struct stat st;
  // The check uses lstat, so a link at the target counts as existing even when it leads nowhere.
  if (failIfExists && ::lstat(to.c_str(), &st) == 0) return FailWith(ERROR_FILE_EXISTS);
  // stat rather than lstat, so a link to a file copies the file it leads to.
  if (::stat(from.c_str(), &st) != 0) return FailOnPath(errno, from);
  const int failure = CopyContents(from, to);
  // ENOENT is charged to the target, since stat has just found the source; every other failure is
  // reported on the source path.
  return failure ? FailOnPath(failure, failure == ENOENT ? to : from) : Succeed();
}

BOOL MoveFileW(LPCWSTR source, LPCWSTR target) { return MoveFileExW(source, target, MOVEFILE_COPY_ALLOWED); }

BOOL MoveFileExW(LPCWSTR source, LPCWSTR target, DWORD flags) {
  const int failure = qvcore::MovePath(source, target, flags);
  if (!failure) return Succeed();
  // A missing entry is the source's when it is gone, else the target's folder.
  const std::string from = Resolved(source);
  struct stat st;
  return FailOnPath(failure, from.empty() || ::lstat(from.c_str(), &st) != 0 ? from : Resolved(target));
}

DWORD GetFileAttributesW(LPCWSTR path) {
  const std::string native = Resolved(path);
  struct stat st;
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  // lstat, so a link answers its own attributes (the reparse-point bit) rather than those of what
  // it leads to.
  if (::lstat(native.c_str(), &st) != 0) {
    qvcore::SetPathError(errno, native);
    return INVALID_FILE_ATTRIBUTES;
  }
  SetLastError(ERROR_SUCCESS);
  return qvcore::AttributesOf(native, st);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  const std::string native = Resolved(path);
  struct stat st;
  if (native.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  if (::stat(native.c_str(), &st) != 0) return FailOnPath(errno, native);
  // Read-only clears all three write bits, and clearing it restores only the owner's: 0664 with
  // the flag gives 0444, and 0444 without it gives 0644.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~0222) : (st.st_mode | S_IWUSR);
  // chmod is skipped when nothing changes; the mask drops the file-type bits stat put in st_mode.
  if (mode != st.st_mode && ::chmod(native.c_str(), mode & 07777) != 0) return FailOnPath(errno, native);
  return Succeed();
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  const std::optional<std::string> tmpdir = qvcore::ReadEnvironment("TMPDIR");
  std::u16string path = tmpdir && !tmpdir->empty() ? PathFromNative(*tmpdir).Str() : u"/tmp/";
  // A TMPDIR without a trailing slash gets one: "/var/tmp" answers "/var/tmp/".
  if (path.back() != u'/') path += u'/';
  return qvcore::CopyToBuffer(path, buffer, size);
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name) {
  if (!folder || !name) return FailWith(ERROR_INVALID_PARAMETER);
  std::string native = ResolvePath(folder);
  if (!native.empty() && native.back() != '/') native += '/';
  const std::string start = PathToNative(CString(prefix).Left(3));
  // The longest name this can make must fit MAX_PATH units with the terminator.
  if (PathFromNative(native + start).GetLength() + 8 + 4 >= MAX_PATH) return FailWith(ERROR_BUFFER_OVERFLOW);
  std::string path;
  if (unique == 0) {
    const int fd = qvcore::CreateUniqueFile(native, start, ".tmp", 0600, path, &unique);
    if (fd < 0) return FailOnPath(errno, native + "x");
    ::close(fd);
  } else {
    char digits[5];
    // A given number is written from its low 16 bits in uppercase hexadecimal, padded to four
    // digits, and no file is created: 0x1A2B3 gives "A2B3".
    std::snprintf(digits, sizeof digits, "%04X", unique & 0xFFFFu);
    path = native + start + digits + ".tmp";
  }
  // The length check above keeps this copy within MAX_PATH.
  qvcore::CopyToBuffer(PathFromNative(path).View(), name, MAX_PATH);
  SetLastError(ERROR_SUCCESS);
  return unique;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  const std::u16string path = qvcore::FullPath(u".");
  if (path.empty()) return FailWith(ErrorFromErrno(errno));
  return qvcore::CopyToBuffer(path, buffer, size);
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  if (!path || !*path) return FailWith(ERROR_INVALID_NAME);
  const std::u16string full = qvcore::FullPath(path);
  if (full.empty()) return FailWith(ErrorFromErrno(errno));
  const DWORD answer = qvcore::CopyToBuffer(full, buffer, size);
  if (filePart) {
    // filePart is set only when the text was copied and ends in a component: "/a/b.txt" gives
    // buffer + 3, and a path ending in '/' gives null.
    const bool copied = answer < size;
    *filePart = copied && full.back() != u'/' ? buffer + full.rfind(u'/') + 1 : nullptr;
  }
  return answer;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The state stays owned by the unique_ptr until the search succeeds, so a failed search frees it
  // and keeps the error ListMatches set.
  auto state = std::make_unique<FindState>();
  CString root;
  if (!qvcore::ListMatches(pattern, root, state->entries)) return INVALID_HANDLE_VALUE;
  *data = state->entries.front();
  // The handle is the FindState's address; it is registered before it is released to the caller.
  FindTable& table = Finds();
  std::lock_guard guard(table.lock);
  table.live.insert(state.get());
  return state.release();
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  FindTable& table = Finds();
  std::lock_guard guard(table.lock);
  auto* state = static_cast<FindState*>(find);
  // A handle not in the set, closed or never given out, is refused before it is dereferenced; a
  // null data pointer is refused the same way.
  if (!table.live.count(state) || !data) return FailWith(ERROR_INVALID_HANDLE);
  // next only grows, so every call after the last entry answers ERROR_NO_MORE_FILES.
  if (state->next >= state->entries.size()) return FailWith(ERROR_NO_MORE_FILES);
  *data = state->entries[state->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  FindTable& table = Finds();
  std::lock_guard guard(table.lock);
  auto* state = static_cast<FindState*>(find);
  // erase answers 0 for a handle that is not registered, so the second close of a handle fails.
  if (!table.live.erase(state)) return FailWith(ERROR_INVALID_HANDLE);
  delete state;
  return TRUE;
}
