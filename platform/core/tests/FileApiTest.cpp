/*
 * Tests the Win32-style file calls on a POSIX file system: wildcard searches through
 * FindFirstFileW/FindNextFileW and CFileFind, attributes derived from mode, name and file kind,
 * folder creation and removal, copying, moving, temporary names and full-path resolution. Most
 * tests build a small tree in a TestFolder and run a table of cases, each holding the path, the
 * expected result and the GetLastError value, and each streams its label into the failure message.
 * Many cases spell a path in a different case than the one on disk and expect it to resolve to the
 * existing entry.
 */
#include "platform/core/CFileFind.h"
#include "platform/core/fileapi.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <vector>

namespace {

// Narrows a wide result so gtest can compare it with the plain string literals below and print it
// on failure.
std::string Utf8(const CString& text) { return text.ToUtf8(); }

// The names a search answers, in its order; "!<error>" when it fails.
std::vector<std::string> Search(const CString& pattern) {
  // A failed search is folded into the returned vector as one "!" entry carrying the error code,
  // so a single EXPECT_EQ checks hits and failures alike.
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return {"!" + std::to_string(GetLastError())};
  std::vector<std::string> names;
  // A do-while loop, because FindFirstFileW has already filled data with the first entry.
  do {
    names.push_back(Utf8(data.cFileName));
  } while (FindNextFileW(find, &data));
  // The loop stops when FindNextFileW fails; this checks that it stopped at the normal end of the
  // list and not on an error partway through.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  return names;
}

// A folder with names that differ in case, extension and kind.
void MakeListingFixture(const TestFolder& folder) {
  // Each file's content is its own name, so its length in bytes equals the name's length; the
  // CFileFind test relies on this when checking GetLength.
  for (const char* name : {"a.txt", "B.TXT", "c.Txt.bak", "d", "e.tif", ".hidden", "\xc3\xa4rger.TXT", "_under"})
    folder.Write(name, name);
  folder.MakeFolder("Sub");
}

}  // namespace

TEST(FindFirstFile, PatternsAndOrder) {
  TestFolder folder;
  MakeListingFixture(folder);
  using Names = std::vector<std::string>;
  // The expected order matches names folded to lower case and compared byte by byte: "_" (0x5F)
  // sorts before "a" (0x61), although it would follow "Z" if the names were folded to upper case,
  // and the non-ASCII name sorts last because its lead byte is above 0x7F.
  const Names all = {".", "..", ".hidden", "_under", "a.txt", "B.TXT", "c.Txt.bak", "d", "e.tif", "Sub", "\xc3\xa4rger.TXT"};
  struct Case {
    const char* pattern;
    Names expected;
  };
  // "*.*" also matches names without a dot, "*.txt" leaves out "c.Txt.bak", "?" matches "." but
  // not "..", and a pattern that matches nothing gives a different error from one whose folder is
  // missing.
  const Case cases[] = {
      {"*", all},
      {"*.*", all},
      {"*.txt", {"a.txt", "B.TXT", "\xc3\xa4rger.TXT"}},
      {"*.TXT*", {"a.txt", "B.TXT", "c.Txt.bak", "\xc3\xa4rger.TXT"}},
      {"?.tif", {"e.tif"}},
      {"?", {".", "d"}},
      {"d.*", {"d"}},  // "name.*" also finds the name without an extension
      {"b.txt", {"B.TXT"}},
      {"SUB", {"Sub"}},
      {"\xc3\x84RGER.txt", {"\xc3\xa4rger.TXT"}},
      {"*.jpg", {"!" + std::to_string(ERROR_FILE_NOT_FOUND)}},
      {"nothing", {"!" + std::to_string(ERROR_FILE_NOT_FOUND)}},
      {"missing/*", {"!" + std::to_string(ERROR_PATH_NOT_FOUND)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(folder.Wide(c.pattern)), c.expected) << c.pattern;
  // The folder is named in another case than on disk, and because it is empty only its dot entries
  // come back.
  EXPECT_EQ(Search(folder.Wide("SUB\\*")), Names({".", ".."}));
}

TEST(FindFirstFile, HandlesAreChecked) {
  WIN32_FIND_DATAW data;
  int local = 0;
  // The address of a plain int is not a handle from FindFirstFileW and must be refused with
  // ERROR_INVALID_HANDLE.
  EXPECT_FALSE(FindNextFileW(&local, &data));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindClose(&local));
  TestFolder folder;
  folder.Write("x", "");
  HANDLE find = FindFirstFileW(folder.Wide("x"), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindClose(find));
  // A second close of the same handle fails, so the handle is no longer valid after FindClose.
  EXPECT_FALSE(FindClose(find));
}

TEST(CFileFind, WalksAFolder) {
  TestFolder folder;
  MakeListingFixture(folder);
  ::chmod(folder.Native("d").c_str(), 0444);
  ::symlink(folder.Native("Sub").c_str(), folder.Native("link").c_str());

  CFileFind find;
  // FindFile only opens the search; no entry is current until FindNextFile is called.
  BOOL more = find.FindFile(folder.Wide("*.*"));
  ASSERT_TRUE(more);
  EXPECT_EQ(find.GetFileName(), CString());  // nothing is current before FindNextFile
  std::vector<std::string> seen;
  // more holds the result of the step that made the current entry, so the body still runs for the
  // final entry, whose FindNextFile call returns FALSE.
  while (more) {
    more = find.FindNextFile();
    // GetRoot is the searched folder with a trailing slash, and GetFilePath is that root with the
    // current name appended.
    EXPECT_EQ(find.GetRoot(), folder.Wide() + u"/");
    EXPECT_EQ(find.GetFilePath(), find.GetRoot() + find.GetFileName());
    std::string flags;
    if (find.IsDots()) flags += "dots ";
    if (find.IsDirectory()) flags += "dir ";
    if (find.IsSymbolicLink()) flags += "link ";
    if (find.IsReadOnly()) flags += "ro ";
    if (find.IsHidden()) flags += "hidden ";
    seen.push_back(Utf8(find.GetFileName()) + ": " + flags + std::to_string(find.GetLength()) + " " + Utf8(find.GetFileTitle()));
  }
  // The dot entries report dots, dir and length 0. ".hidden" is hidden because of its leading dot,
  // and its title keeps the whole name. "d" is read-only from the 0444 chmod. "link" points at Sub
  // and is reported as both dir and link. "c.Txt.bak" loses only its last extension.
  const std::vector<std::string> expected = {
      ".: dots dir 0 .",
      "..: dots dir 0 ..",
      ".hidden: hidden 7 .hidden",
      "_under: 6 _under",
      "a.txt: 5 a",
      "B.TXT: 5 B",
      "c.Txt.bak: 9 c.Txt",
      "d: ro 1 d",
      "e.tif: 5 e",
      "link: dir link 0 link",
      "Sub: dir 0 Sub",
      "\xc3\xa4rger.TXT: 10 \xc3\xa4rger",
  };
  EXPECT_EQ(seen, expected);
  // Once the walk has ended, stepping again finds nothing.
  EXPECT_FALSE(find.FindNextFile());

  // A failed FindFile leaves no search behind, so the following FindNextFile fails too.
  EXPECT_FALSE(find.FindFile(folder.Wide("*.none")));
  EXPECT_FALSE(find.FindNextFile());
}

TEST(FileAttributes, FromModeNameAndKind) {
  TestFolder folder;
  folder.Write("plain", "");
  folder.Write("locked", "");
  ::chmod(folder.Native("locked").c_str(), 0444);
  folder.Write(".profile", "");
  folder.MakeFolder("dir");
  ::symlink(folder.Native("dir").c_str(), folder.Native("dirlink").c_str());
  ::symlink(folder.Native("plain").c_str(), folder.Native("filelink").c_str());
  ::symlink(folder.Native("gone").c_str(), folder.Native("dangling").c_str());
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD lastError;
  };
  // A plain file reports FILE_ATTRIBUTE_NORMAL rather than zero. A trailing slash and a name in
  // another case still find the folder. Links carry REPARSE_POINT, a link to a folder adds
  // DIRECTORY, and a dangling link is still reported from the link itself.
  const Case cases[] = {
      {"plain", FILE_ATTRIBUTE_NORMAL, ERROR_SUCCESS},
      {"locked", FILE_ATTRIBUTE_READONLY, ERROR_SUCCESS},
      {".profile", FILE_ATTRIBUTE_HIDDEN, ERROR_SUCCESS},
      {"dir", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
      {"DIR/", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
      {"dirlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, ERROR_SUCCESS},
      {"filelink", FILE_ATTRIBUTE_REPARSE_POINT, ERROR_SUCCESS},
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT, ERROR_SUCCESS},
      {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {"missing/deeper", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileAttributesW(folder.Wide(c.name)), c.attributes) << c.name;
    // The last error is checked on success as well, where ERROR_SUCCESS is expected, so a
    // successful call must reset it.
    EXPECT_EQ(GetLastError(), c.lastError) << c.name;
  }
  EXPECT_TRUE(SetFileAttributesW(folder.Wide("plain"), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(folder.Wide("plain")), DWORD(FILE_ATTRIBUTE_READONLY));
  // The path is spelled in another case, and the change still reaches the file named "plain".
  EXPECT_TRUE(SetFileAttributesW(folder.Wide("PLAIN"), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(folder.Wide("plain")), DWORD(FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(SetFileAttributesW(folder.Wide("missing"), FILE_ATTRIBUTE_NORMAL));
}

TEST(Folders, CreateRemoveAndDelete) {
  TestFolder folder;
  folder.MakeFolder("full");
  folder.Write("full/file", "x");
  folder.MakeFolder("target");
  folder.Write("target/keep", "kept");
  ::symlink(folder.Native("target").c_str(), folder.Native("link").c_str());
  struct Case {
    const char* what;
    // Every case calls through a one-argument function pointer so that different calls can share
    // the table.
    BOOL (*call)(LPCWSTR);
    const char* name;
    bool succeeds;
    DWORD lastError;
  };
  // A captureless lambda converts to that pointer type and supplies the null security argument.
  const auto create = [](LPCWSTR path) { return CreateDirectoryW(path, nullptr); };
  // The cases run in order and depend on each other: "NEW" collides with the "new" made just
  // before it, and "Full" can be removed only after "FULL/FILE" has been deleted from it.
  const Case cases[] = {
      {"create", create, "new", true, ERROR_SUCCESS},
      {"create existing in other case", create, "NEW", false, ERROR_ALREADY_EXISTS},
      {"create below a missing folder", create, "none/new", false, ERROR_PATH_NOT_FOUND},
      {"remove a full folder", RemoveDirectoryW, "full", false, ERROR_DIR_NOT_EMPTY},
      {"remove a file", RemoveDirectoryW, "full/file", false, ERROR_DIRECTORY},
      {"remove a missing folder", RemoveDirectoryW, "none", false, ERROR_FILE_NOT_FOUND},
      {"delete a folder", DeleteFileW, "full", false, ERROR_ACCESS_DENIED},
      {"delete a missing file", DeleteFileW, "full/none", false, ERROR_FILE_NOT_FOUND},
      {"delete a file", DeleteFileW, "FULL/FILE", true, ERROR_SUCCESS},
      {"remove an empty folder", RemoveDirectoryW, "Full", true, ERROR_SUCCESS},
      {"remove a link to a folder", RemoveDirectoryW, "link", true, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(folder.Wide(c.name)), c.succeeds ? TRUE : FALSE) << c.what;
    EXPECT_EQ(GetLastError(), c.lastError) << c.what;
  }
  // Only "new" and "target" are left, which shows that the removal of "full" and "link" took
  // effect.
  EXPECT_EQ(folder.Names(), std::set<std::string>({"new", "target"}));
  EXPECT_EQ(folder.Read("target/keep"), "kept");  // removing the link left what it led to
}

TEST(CopyFile, CopiesBytesAndTimeAndNeverLeavesHalfAFile) {
  TestFolder folder;
  folder.Write("source", "source bytes");
  // The access time is 1000000000 s and the modification time is 1200000000 s plus 500000000 ns;
  // the copy must carry the modification time exactly.
  struct timespec times[2] = {{1000000000, 0}, {1200000000, 500000000}};
  ::utimensat(AT_FDCWD, folder.Native("source").c_str(), times, 0);
  folder.MakeFolder("dir");
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    BOOL failIfExists;
    bool succeeds;
    DWORD lastError;
    const char* targetAfter;
  };
  // A case whose targetAfter is null names a target that cannot exist. The pipe and the device are
  // refused with ERROR_ACCESS_DENIED, like a folder.
  const Case cases[] = {
      {"to a new file", "source", "copy", TRUE, true, ERROR_SUCCESS, "source bytes"},
      {"onto a file, refusing", "source", "old", TRUE, false, ERROR_FILE_EXISTS, "old bytes"},
      {"onto a file in other case, refusing", "source", "OLD", TRUE, false, ERROR_FILE_EXISTS, "old bytes"},
      {"onto a file, replacing", "SOURCE", "old", FALSE, true, ERROR_SUCCESS, "source bytes"},
      {"from a missing file", "none", "old", FALSE, false, ERROR_FILE_NOT_FOUND, "old bytes"},
      {"into a missing folder", "source", "none/copy", FALSE, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"from a folder", "dir", "old", FALSE, false, ERROR_ACCESS_DENIED, "old bytes"},
      {"from a pipe", "pipe", "old", FALSE, false, ERROR_ACCESS_DENIED, "old bytes"},
      {"from a device", "device", "old", FALSE, false, ERROR_ACCESS_DENIED, "old bytes"},
  };
  // Opening the pipe used to wait for a writer for ever, and a device was copied as a file.
  PipeGuard pipe(folder.Native("pipe"));
  ASSERT_TRUE(pipe.Made());
  ASSERT_EQ(::symlink("/dev/null", folder.Native("device").c_str()), 0);
  for (const Case& c : cases) {
    // "old" is rewritten before every case, so a refused copy can be checked against its old
    // bytes.
    folder.Write("old", "old bytes");
    EXPECT_EQ(CopyFileW(folder.Wide(c.source), folder.Wide(c.target), c.failIfExists), c.succeeds ? TRUE : FALSE) << c.what;
    EXPECT_EQ(GetLastError(), c.lastError) << c.what;
    if (c.targetAfter) {
      std::ifstream in(ResolvePath(folder.Wide(c.target)));
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.targetAfter) << c.what;
    }
  }
  struct stat st;
  ::stat(folder.Native("copy").c_str(), &st);
  // The copy made by the first case keeps the source's modification time down to the nanosecond.
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_FALSE(pipe.Released()) << "the copy waited on the pipe";

  folder.Write("old", "old bytes");
  {
    // The 12-byte source cannot fit under a 4-byte limit, so the copy must fail with
    // ERROR_DISK_FULL. The block ends the limit before the checks that follow.
    FileSizeLimit limit(4);
    EXPECT_FALSE(CopyFileW(folder.Wide("source"), folder.Wide("old"), FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  }
  // The failed copy left the target untouched, and the listing shows that no partial or temporary
  // file was left behind.
  EXPECT_EQ(folder.Read("old"), "old bytes");
  EXPECT_EQ(folder.Names(), std::set<std::string>({"copy", "device", "dir", "old", "pipe", "source"}));
}

TEST(MoveFile, RenamesReplacesAndRefuses) {
  TestFolder folder;
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    DWORD flags;
    bool succeeds;
    DWORD lastError;
    std::set<std::string> namesAfter;
  };
  // MOVEFILE_COPY_ALLOWED does not permit overwriting. "B" resolves to the existing "b", which
  // keeps its spelling when replaced. "a" to "A" is a change of case, not a collision. A folder
  // target is refused even with MOVEFILE_REPLACE_EXISTING.
  const Case cases[] = {
      {"rename", "a", "moved", 0, true, ERROR_SUCCESS, {"moved", "b", "dir1", "dir2"}},
      {"onto a file", "a", "b", 0, false, ERROR_ALREADY_EXISTS, {"a", "b", "dir1", "dir2"}},
      {"onto a file in other case", "a", "B", MOVEFILE_COPY_ALLOWED, false, ERROR_ALREADY_EXISTS, {"a", "b", "dir1", "dir2"}},
      {"replacing a file", "a", "B", MOVEFILE_REPLACE_EXISTING, true, ERROR_SUCCESS, {"b", "dir1", "dir2"}},
      {"a change of case", "a", "A", 0, true, ERROR_SUCCESS, {"A", "b", "dir1", "dir2"}},
      {"a folder", "dir1", "dir3", 0, true, ERROR_SUCCESS, {"a", "b", "dir3", "dir2"}},
      {"a folder onto a folder", "dir1", "dir2", MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED, {"a", "b", "dir1", "dir2"}},
      {"a file onto a folder", "a", "dir2", MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED, {"a", "b", "dir1", "dir2"}},
      {"a missing file", "none", "c", 0, false, ERROR_FILE_NOT_FOUND, {"a", "b", "dir1", "dir2"}},
      {"into a missing folder", "a", "none/c", 0, false, ERROR_PATH_NOT_FOUND, {"a", "b", "dir1", "dir2"}},
  };
  for (const Case& c : cases) {
    // Each case starts from a freshly rebuilt folder, so no case sees another's result.
    std::filesystem::remove_all(folder.Native());
    std::filesystem::create_directory(folder.Native());
    folder.Write("a", "A");
    folder.Write("b", "B");
    folder.MakeFolder("dir1");
    folder.MakeFolder("dir2");
    EXPECT_EQ(MoveFileExW(folder.Wide(c.source), folder.Wide(c.target), c.flags), c.succeeds ? TRUE : FALSE) << c.what;
    EXPECT_EQ(GetLastError(), c.lastError) << c.what;
    EXPECT_EQ(folder.Names(), c.namesAfter) << c.what;
  }
}

TEST(MoveFile, AcrossFileSystemsOnlyWhenCopyingIsAllowed) {
  TestFolder here;
  const char* elsewhere = "/dev/shm";
  struct stat a, b;
  // The test is skipped unless /dev/shm exists and lies on a different device than the test
  // folder.
  if (::stat(elsewhere, &b) != 0 || ::stat(here.Native().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  // The process id keeps the target name apart from other runs.
  const std::string target = std::string(elsewhere) + "/qvcore-move-" + std::to_string(::getpid());
  here.Write("file", "travels");
  // With no flags, a move across file systems is refused with ERROR_NOT_SAME_DEVICE.
  EXPECT_FALSE(MoveFileExW(here.Wide("file"), PathFromNative(target), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SAME_DEVICE));
  // MoveFileW succeeds where the flagless MoveFileExW failed: the bytes arrive at the target and
  // the source is gone.
  EXPECT_TRUE(MoveFileW(here.Wide("file"), PathFromNative(target)));
  EXPECT_FALSE(here.Exists("file"));
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "travels");
  ::unlink(target.c_str());
  here.MakeFolder("dir");
  // A folder is not moved across file systems even by MoveFileW.
  EXPECT_FALSE(MoveFileW(here.Wide("dir"), PathFromNative(target)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SAME_DEVICE));
}

TEST(TempFiles, PathAndUniqueNames) {
  TestFolder folder;
  WCHAR buffer[MAX_PATH];
  {
    ScopedEnvironment tmpdir("TMPDIR", folder.Native().c_str());
    // The returned length leaves out the terminator, and a slash is appended to TMPDIR.
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    EXPECT_EQ(CString(buffer), folder.Wide() + u"/");
    EXPECT_EQ(length, DWORD(folder.Wide().GetLength() + 1));
    // With a buffer only as long as the text, the call returns the size needed including the
    // terminator.
    EXPECT_EQ(GetTempPathW(length, buffer), length + 1);  // no room for the terminator
  }
  {
    ScopedEnvironment tmpdir("TMPDIR", nullptr);
    // With TMPDIR unset the path falls back to "/tmp/", which is 5 characters.
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 5u);
    EXPECT_EQ(CString(buffer), CString(u"/tmp/"));
  }

  // A generated name is the prefix, eight upper-case hex digits and ".tmp".
  const std::regex name("dp[0-9A-F]{8}\\.tmp");
  WCHAR first[MAX_PATH], second[MAX_PATH];
  const UINT number = GetTempFileNameW(folder.Wide(), u"dp", 0, first);
  ASSERT_NE(number, 0u);
  // A folder given with a trailing slash still produces a valid, distinct name.
  ASSERT_NE(GetTempFileNameW(folder.Wide() + u"/", u"dp", 0, second), 0u);
  EXPECT_NE(CString(first), CString(second));
  // The files made for a zero number are created empty with mode 0600.
  for (const auto& file : folder.Names()) {
    EXPECT_TRUE(std::regex_match(file, name)) << file;
    struct stat st;
    ::stat(folder.Native(file).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  char digits[9];
  // The returned number, formatted as eight hex digits, is exactly the one in the file name.
  std::snprintf(digits, sizeof digits, "%08X", number);
  EXPECT_EQ(CString(first), folder.Wide("dp" + std::string(digits) + ".tmp"));

  // The prefix is cut to three characters and a given number is written as four hex digits, so
  // 0x12A gives "abc012A.tmp".
  EXPECT_EQ(GetTempFileNameW(folder.Wide(), u"abcdef", 0x12A, first), 0x12Au);
  EXPECT_EQ(CString(first), folder.Wide("abc012A.tmp"));
  EXPECT_FALSE(folder.Exists("abc012A.tmp"));  // a given number only forms the name
  // A missing folder makes the call return 0 with ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetTempFileNameW(folder.Wide("missing"), u"dp", 0, first), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(FullPaths, WorkedOutWithoutTheDisk) {
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  const CString current = PathFromNative(cwd);
  struct Case {
    const char16_t* path;
    CString full;
    const char16_t* filePart;
  };
  // ".." and "." are resolved on the text alone, a trailing slash is kept and leaves no file part,
  // backslashes become slashes, "/.." stops at the root, and a relative path is joined to the
  // current directory.
  const Case cases[] = {
      {u"/a/b/../c", u"/a/c", u"c"},
      {u"/a/./b/", u"/a/b/", nullptr},
      {u"\\x\\y.txt", u"/x/y.txt", u"y.txt"},
      {u"/..", u"/", nullptr},
      {u"rel/name", current + u"/rel/name", u"name"},
  };
  for (const Case& c : cases) {
    WCHAR buffer[4096];
    LPWSTR filePart = nullptr;
    // On success the count leaves out the terminator.
    EXPECT_EQ(GetFullPathNameW(c.path, 4096, buffer, &filePart), DWORD(c.full.GetLength())) << CString(c.path);
    EXPECT_EQ(CString(buffer), c.full) << CString(c.path);
    EXPECT_EQ(filePart ? CString(filePart) : CString(u"(none)"), CString(c.filePart ? c.filePart : u"(none)")) << CString(c.path);
  }
  WCHAR small[3];
  // "/abc" needs 4 characters plus a terminator, so a 3-character buffer gets back the required 5.
  EXPECT_EQ(GetFullPathNameW(u"/abc", 3, small, nullptr), 5u);
  EXPECT_EQ(GetFullPathNameW(u"", 3, small, nullptr), 0u);

  WCHAR buffer[4096];
  EXPECT_EQ(GetCurrentDirectoryW(4096, buffer), DWORD(current.GetLength()));
  EXPECT_EQ(CString(buffer), current);
  // A size query with no buffer counts the terminator, unlike a successful call.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), DWORD(current.GetLength() + 1));
}
