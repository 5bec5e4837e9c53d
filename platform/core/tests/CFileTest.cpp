/*
 * Checks the file class against a scratch folder: which open flags succeed or fail and what stays
 * on disk, that reading refuses anything but a plain file, and how read, write, seek, length,
 * status, name, remove and rename behave. Failures of an already open file arrive as thrown
 * CFileException pointers, which the Thrown helper catches, reduces to cause and errno, and
 * deletes. Failures of Open come back through its error argument and GetLastError instead. The
 * tests that touch files each build their own TestFolder, so they share no files.
 */
#include "platform/core/CFile.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// Runs `action` and answers the CFileException it throws (cause, errno), or (-1, 0) when none.
template <class Action>
std::pair<int, LONG> Thrown(Action action) {
  // The exception is caught by pointer, so this handler owns it and must Delete it. A result of -1
  // marks that nothing was thrown, which RemoveAndRename checks for calls that succeed.
  try {
    action();
  } catch (CFileException* e) {
    // The cause and errno are copied out first because the object is gone after Delete.
    const std::pair<int, LONG> result(e->m_cause, e->m_lOsError);
    e->Delete();
    return result;
  }
  return {-1, 0};
}

}  // namespace

TEST(CFile, OpenFlags) {
  TestFolder folder;
  folder.MakeFolder("dir");
  struct Case {
    const char* what;
    const char* name;
    UINT flags;
    bool opens;
    const char* contentAfter;  // null: the file is not there afterwards; "-": not checked
    int cause;
    DWORD lastError;
  };
  const Case cases[] = {
      {"read an existing file", "old", CFile::modeRead, true, "old data", 0, 0},
      {"create truncates", "old", CFile::modeCreate | CFile::modeWrite, true, "", 0, 0},
      {"no-truncate keeps the data", "old", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, true, "old data", 0, 0},
      {"create a new file", "new", CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, true, "", 0, 0},
      {"read a missing file", "new", CFile::modeRead, false, nullptr, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {"create in a missing folder", "nowhere/new", CFile::modeCreate | CFile::modeWrite, false, nullptr,
       CFileException::fileNotFound, ERROR_PATH_NOT_FOUND},
      {"open a folder", "dir", CFile::modeRead, false, "-", CFileException::accessDenied, ERROR_ACCESS_DENIED},
  };
  // Before each case, "old" is rewritten with "old data" and "new" is removed, so a case that
  // creates or truncates cannot change the next one. The folder "dir", made once, stays
  // throughout.
  for (const Case& c : cases) {
    folder.Write("old", "old data");
    std::filesystem::remove(folder.Native("new"));
    CFile file;
    CFileException error;
    EXPECT_EQ(file.Open(folder.Wide(c.name), c.flags, &error), c.opens ? TRUE : FALSE) << c.what;
    if (c.opens) {
      EXPECT_NE(file.m_hFile, CFile::hFileNull) << c.what;
      // Every descriptor that opens here carries FD_CLOEXEC, so a program started with exec does
      // not inherit it.
      EXPECT_TRUE(::fcntl(file.m_hFile, F_GETFD) & FD_CLOEXEC) << c.what;
      file.Close();
    } else {
      // On failure the handle stays null and the exception gets the cause and the name as given. A
      // missing file gives ERROR_FILE_NOT_FOUND and a missing folder gives ERROR_PATH_NOT_FOUND,
      // though both map to fileNotFound.
      EXPECT_EQ(file.m_hFile, CFile::hFileNull) << c.what;
      EXPECT_EQ(error.m_cause, c.cause) << c.what;
      EXPECT_EQ(GetLastError(), c.lastError) << c.what;
      EXPECT_EQ(error.m_strFileName, folder.Wide(c.name)) << c.what;
    }
    // For example, "create truncates" leaves "old" empty, "read a missing file" must not create
    // "new", and the folder case is not checked.
    if (!c.contentAfter) {
      EXPECT_FALSE(folder.Exists(c.name)) << c.what;
    } else if (std::string(c.contentAfter) != "-") {
      EXPECT_EQ(folder.Read(c.name), c.contentAfter) << c.what;
    }
  }
}

TEST(CFile, ConstructorThrowsWhenTheFileCannotOpen) {
  TestFolder folder;
  // The constructor form throws where Open would return FALSE, and m_lOsError carries ENOENT.
  const auto [cause, osError] = Thrown([&] { CFile file(folder.Wide("missing"), CFile::modeRead); });
  EXPECT_EQ(cause, CFileException::fileNotFound);
  EXPECT_EQ(osError, ENOENT);
}

// A FIFO or a device planted under a file's name must neither hang nor flood a reader; writing to
// a device still works.
TEST(CFile, ReadingOnlyOpensPlainFilesAndNeverWaits) {
  TestFolder folder;
  ASSERT_EQ(::mkfifo(folder.Native("fifo").c_str(), 0600), 0);
  // "zero" is a link, so the refusal applies to what the link names, not to the link itself.
  ASSERT_EQ(::symlink("/dev/zero", folder.Native("zero").c_str()), 0);
  for (const char* name : {"fifo", "zero"}) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(folder.Wide(name), CFile::modeRead, &error)) << name;
    EXPECT_EQ(error.m_cause, CFileException::accessDenied) << name;
    EXPECT_EQ(error.m_lOsError, EACCES) << name;
    EXPECT_EQ(file.m_hFile, CFile::hFileNull) << name;
  }
  CFile fifo;
  EXPECT_FALSE(fifo.Open(folder.Wide("fifo"), CFile::modeWrite)) << "no reader: refused at once";
  CFile null;
  // Writing to a device is allowed: /dev/null opens for reading and writing, and a one-byte Write
  // does not throw.
  ASSERT_TRUE(null.Open(u"/dev/null", CFile::modeReadWrite));
  null.Write("x", 1);
}

TEST(CFile, ReadStopsShortAtTheEndOfTheFile) {
  TestFolder folder;
  folder.Write("ten", "0123456789");
  CFile file(folder.Wide("ten"), CFile::modeRead);
  char buffer[16] = {};
  // Read answers the count it actually got. After 4 of the 10 bytes, a request for 16 yields the
  // remaining 6, then 0, the position stays at 10, and a zero-length request is 0 as well.
  EXPECT_EQ(file.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(file.Read(buffer, 16), 6u);  // the six bytes that were there are consumed
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(file.Read(buffer, 16), 0u);
  EXPECT_EQ(file.GetPosition(), 10u);
  EXPECT_EQ(file.Read(buffer, 0), 0u);
}

TEST(CFile, WriteSeekAndLength) {
  TestFolder folder;
  CFile file(folder.Wide("data"), CFile::modeCreate | CFile::modeReadWrite);
  // Trace: after "abcdef", Seek(-2, end) lands at 4 and "XY" overwrites "ef", giving "abcdXY".
  // Seek(1, begin) answers 1 and Seek(2, current) answers 3. SetLength(8) appends two zeros and
  // SetLength(3) cuts the file to "abc".
  file.Write("abcdef", 6);
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(file.Seek(-2, CFile::end), 4u);
  file.Write("XY", 2);
  EXPECT_EQ(file.Seek(1, CFile::begin), 1u);
  EXPECT_EQ(file.Seek(2, CFile::current), 3u);
  file.SetLength(8);  // grows with zero bytes
  file.SeekToBegin();
  char buffer[8];
  EXPECT_EQ(file.Read(buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer, 8), std::string("abcdXY\0\0", 8));
  file.SetLength(3);
  EXPECT_EQ(file.SeekToEnd(), 3u);
  // A seek before the start of the file throws badSeek rather than clamping.
  EXPECT_EQ(Thrown([&] { file.Seek(-10, CFile::begin); }).first, CFileException::badSeek);
  file.Flush();
  file.Close();
  EXPECT_EQ(folder.Read("data"), "abc");
}

TEST(CFile, FailuresOfAnOpenFileAreThrown) {
  // /dev/full opens but fails every write with ENOSPC, which maps to diskFull.
  CFile full(u"/dev/full", CFile::modeWrite);
  EXPECT_EQ(Thrown([&] { full.Write("x", 1); }), std::make_pair(int(CFileException::diskFull), LONG(ENOSPC)));

  TestFolder folder;
  folder.Write("small", "12");
  CFile readOnly(folder.Wide("small"), CFile::modeRead);
  // Writing through a handle opened only for reading throws invalidFile.
  EXPECT_EQ(Thrown([&] { readOnly.Write("x", 1); }).first, CFileException::invalidFile);

  // A default-constructed CFile has no handle, so Read throws invalidFile, while Close and Abort
  // on it do not throw.
  CFile closed;
  char byte;
  EXPECT_EQ(Thrown([&] { closed.Read(&byte, 1); }).first, CFileException::invalidFile);
  closed.Close();  // closing a closed file is harmless
  closed.Abort();
}

TEST(CFile, NewFilesFollowTheUmask) {
  TestFolder folder;
  // The expected 0640 is what remains of 0666 once the 027 mask clears group write and every bit
  // for others. The file is closed at the end of its scope, before the mask is restored.
  const mode_t old = ::umask(027);
  {
    CFile file(folder.Wide("masked"), CFile::modeCreate | CFile::modeWrite);
  }
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(folder.Native("masked").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CFile, NamesComeFromTheFileOnDisk) {
  TestFolder folder;
  folder.Write("Report.Final.TXT", "x");
  // The name is matched without regard to case, but the reported path uses the spelling on disk.
  // GetFileTitle drops only the last extension, giving "Report.Final", and after Close the path is
  // empty.
  CFile file(folder.Wide("report.final.txt"), CFile::modeRead);
  EXPECT_EQ(file.GetFilePath(), folder.Wide("Report.Final.TXT"));
  EXPECT_EQ(file.GetFileName(), CString(u"Report.Final.TXT"));
  EXPECT_EQ(file.GetFileTitle(), CString(u"Report.Final"));
  file.Close();
  EXPECT_EQ(file.GetFilePath(), CString());
}

TEST(CFile, Status) {
  TestFolder folder;
  folder.Write("five", "12345");
  folder.Write(".hidden", "");
  folder.MakeFolder("sub");
  ::chmod(folder.Native("five").c_str(), 0444);
  struct stat st;
  ::stat(folder.Native("five").c_str(), &st);

  struct Case {
    const char* name;
    ULONGLONG size;
    BYTE attribute;
  };
  // A leading dot counts as hidden, and a folder reports directory with size 0. m_szFullName is
  // the folder path joined with the name.
  const Case cases[] = {
      {"five", 5, CFile::readOnly},
      {".hidden", 0, CFile::hidden},
      {"sub", 0, CFile::directory},
  };
  for (const Case& c : cases) {
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(folder.Wide(c.name), status)) << c.name;
    EXPECT_EQ(status.m_size, c.size) << c.name;
    EXPECT_EQ(status.m_attribute, c.attribute) << c.name;
    EXPECT_EQ(status.m_szFullName, folder.Wide(c.name)) << c.name;
  }
  CFileStatus status;
  EXPECT_FALSE(CFile::GetStatus(folder.Wide("missing"), status));

  // "FIVE" still opens "five". Status from an open file gives the same size and attribute, and
  // m_mtime equals the seconds of st_mtim.
  CFile file(folder.Wide("FIVE"), CFile::modeRead);
  ASSERT_TRUE(file.GetStatus(status));
  EXPECT_EQ(status.m_size, 5u);
  EXPECT_EQ(status.m_mtime, st.st_mtim.tv_sec);
  EXPECT_EQ(status.m_attribute, CFile::readOnly);
}

TEST(CFile, RemoveAndRename) {
  TestFolder folder;
  folder.Write("a", "A");
  folder.Write("b", "B");
  // Rename refuses an existing destination with EEXIST and leaves "b" as it was, but into a free
  // name it succeeds, so nothing is thrown.
  EXPECT_EQ(Thrown([&] { CFile::Rename(folder.Wide("a"), folder.Wide("b")); }).second, EEXIST);
  EXPECT_EQ(folder.Read("b"), "B");
  EXPECT_EQ(Thrown([&] { CFile::Rename(folder.Wide("a"), folder.Wide("c")); }).first, -1);
  EXPECT_EQ(folder.Read("c"), "A");
  // Remove("C") deletes "c" because names match without regard to case, and a second Remove then
  // throws fileNotFound.
  EXPECT_EQ(Thrown([&] { CFile::Remove(folder.Wide("C")); }).first, -1);
  EXPECT_FALSE(folder.Exists("c"));
  EXPECT_EQ(Thrown([&] { CFile::Remove(folder.Wide("c")); }).first, CFileException::fileNotFound);
}
