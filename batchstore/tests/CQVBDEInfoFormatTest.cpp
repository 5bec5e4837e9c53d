/*
 * Tests the info-file formats: the remark type per image, the document type, and the remark
 * descriptions kept in a file in the workgroup's Sys folder. Each format object is pointed at a
 * path with Open and then read or written through its getters and setters; written files start
 * with a UTF-8 byte-order mark and use CR LF. The tests also fix how setters meet other writers of
 * the same file, and which permission bits and owner a rewritten file ends with.
 */
#include "WorkgroupTestApp.h"

#include "batchstore/CQVBDEInfoFormat.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Seeds the text with a placeholder, so a GetRemarkDesc that leaves it untouched shows as "left
// over" rather than as an empty description.
CString RemarkDesc(int type) {
  CString text(u"left over");
  CQVBDEImageInfoFormat::GetRemarkDesc(type, text);
  return text;
}

}  // namespace

TEST(CQVBDEImageInfoFormat, RemarkTypesOutsideTheSetBecome999) {
  TestFolder folder;
  struct Case {
    int set, stored;
  } cases[] = { { 7, 999 }, { -1, 999 }, { 999, 999 }, { 0, 0 }, { 6, 6 } };
  // Only 0 to 6 and 999 are kept as set; 7 and -1 are stored as 999. A second object opened on the
  // path reads the value back, so the check goes through the file and not through the first
  // object.
  for (const Case& c : cases) {
    CQVBDEImageInfoFormat format;
    format.Open(folder.Wide("00000001.info"));
    ASSERT_TRUE(format.SetRemarkType(c.set)) << c.set;
    int type = -5;
    CQVBDEImageInfoFormat reread;
    reread.Open(folder.Wide("00000001.info"));
    EXPECT_TRUE(reread.GetRemarkType(type));
    EXPECT_EQ(type, c.stored) << c.set;
  }
  struct Read {
    const char* bytes;
    int type;
  } reads[] = { { "[Remark]\nType = 12\n", 999 }, { "[Remark]\nType = abc\n", 0 }, { "[Other]\nType = 3\n", 0 }, { "[remark]\ntype=3\n", 3 } };
  // Reading is lenient: a number outside the set gives 999, non-numeric text or a missing [Remark]
  // section gives 0, and section and key match in any letters, with or without blanks around '='.
  for (const Read& r : reads) {
    folder.Write("x.info", r.bytes);
    CQVBDEImageInfoFormat format;
    format.Open(folder.Wide("x.info"));
    int type = -5;
    EXPECT_TRUE(format.GetRemarkType(type));
    EXPECT_EQ(type, r.type) << r.bytes;
  }
}

// Each setter reads the file again under its lock, so two objects (or processes) connected to one
// file keep each other's keys.
TEST(CQVBDEInfoFormat, SettersKeepWhatOthersSavedMeanwhile) {
  TestFolder folder;
  folder.Write("00000001.info", "[Notes]\r\nBy = scanner\r\n");
  CQVBDEImageInfoFormat first, second;
  first.Open(folder.Wide("00000001.info"));
  second.Open(folder.Wide("00000001.info"));
  // The file changes after both objects opened it; because each setter reads it again, the later
  // By survives, and second's type 3 replaces first's 2 in the single [Remark] section.
  folder.Write("00000001.info", "[Notes]\r\nBy = someone else\r\n");
  ASSERT_TRUE(first.SetRemarkType(2));
  ASSERT_TRUE(second.SetRemarkType(3));
  EXPECT_EQ(folder.Read("00000001.info"), "\xEF\xBB\xBF[Notes]\r\nBy = someone else\r\n[Remark]\r\nType = 3\r\n");
  // No file named by the path plus .lck is left behind once the setters return.
  EXPECT_FALSE(folder.Exists("00000001.info.lck"));
}

TEST(CQVBDEDocumentInfoFormat, TypesAreTrimmedAndAMissingFileReadsEmpty) {
  TestFolder folder;
  CQVBDEDocumentInfoFormat format;
  format.Open(folder.Wide("document.info"));
  CString type(u"old");
  // A missing file reads as success with an empty type, clearing the old text.
  EXPECT_TRUE(format.GetDocumentType(type));
  EXPECT_TRUE(type.IsEmpty());
  // Blanks around the type are dropped when it is written.
  EXPECT_TRUE(format.SetDocumentType(u"  Letter "));
  EXPECT_EQ(folder.Read("document.info"), "\xEF\xBB\xBF[Document Type]\r\nType = Letter\r\n");
  // The refused set leaves the file as it was, so Letter still reads back.
  EXPECT_FALSE(format.SetDocumentType(u"two\r\nlines")) << "a value that would inject a key line";
  EXPECT_TRUE(format.GetDocumentType(type));
  EXPECT_EQ(type, u"Letter");
}

// The descriptions live in the workgroup's Sys folder; until one is stored, types 1 to 6 read as
// the kernel's texts in the current language and every other type as empty.
TEST(CQVBDEImageInfoFormat, RemarkDescriptionsComeFromTheWorkgroupElseTheKernelsTexts) {
  // The kernel texts depend on the current language, so it is fixed to en-us here and set back at
  // the end, after the de-de check.
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", QVKernelInstance(), TRUE));
  WorkgroupTestApp app;
  struct Case {
    int type;
    const char16_t* text;
  } fresh[] = { { 3, u"Remark type 3" }, { 1, u"Remark type 1" }, { 6, u"Remark type 6" },
                { 0, u"" }, { 999, u"" }, { 7, u"" }, { -1, u"" } };
  for (const Case& c : fresh) EXPECT_EQ(RemarkDesc(c.type), c.text) << "fresh workgroup, type " << c.type;
  EXPECT_FALSE(app.Folder().Exists("Workgroup")) << "reading makes no folder";

  // The first write makes the Sys folder and the file; only types 1 to 6 take a description.
  CQVBDEImageInfoFormat::SetRemarkDesc(2, u"Torn page");
  EXPECT_EQ(app.Folder().Read("Workgroup/Sys/RemarkTypes.dps"), "\xEF\xBB\xBF[TYPE_2]\r\nDesc = Torn page\r\n");
  for (int type : { 0, 999, 7 }) CQVBDEImageInfoFormat::SetRemarkDesc(type, u"ignored");
  EXPECT_EQ(app.Folder().Read("Workgroup/Sys/RemarkTypes.dps"), "\xEF\xBB\xBF[TYPE_2]\r\nDesc = Torn page\r\n")
      << "types without a description are left alone";
  EXPECT_FALSE(app.Folder().Exists("Workgroup/Sys/RemarkTypes.dps.lck"));

  // Section names match in any letters. An empty Desc counts as stored and gives an empty text,
  // while a section without Desc falls back to the kernel's text, like a type with no section.
  app.Folder().Write("Workgroup/Sys/RemarkTypes.dps",
                     "[type_2]\r\nDesc = Torn page\r\n[TYPE_4]\r\nDesc =\r\n[TYPE_5]\r\nNote = x\r\n");
  const Case stored[] = { { 2, u"Torn page" }, { 4, u"" }, { 5, u"Remark type 5" }, { 3, u"Remark type 3" } };
  for (const Case& c : stored) EXPECT_EQ(RemarkDesc(c.type), c.text) << "stored file, type " << c.type;

  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"de-de", QVKernelInstance(), TRUE));
  EXPECT_EQ(RemarkDesc(3), u"Bemerkungsart 3");
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", QVKernelInstance(), TRUE));
}

TEST(CQVBDEImageInfoFormat, RemarkDescriptionsWithoutAnApplicationFallBackToTheDefaults) {
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", QVKernelInstance(), TRUE));
  // With no application there is no workgroup folder: the write goes nowhere, and the read gives
  // the kernel's default text.
  ASSERT_EQ(CQVWinApp::GetApp(), nullptr);
  CQVBDEImageInfoFormat::SetRemarkDesc(2, u"nowhere to go");
  EXPECT_EQ(RemarkDesc(2), u"Remark type 2");
}

// An info file rewritten keeps the permissions of the user's own file, but takes none from a file
// somebody else put at its name: their world-writable file would have made the rewrite writable by all.
TEST(CQVBDEInfoFormat, ARewriteKeepsOnlyThePermissionsOfTheUsersOwnFile) {
  TestFolder folder;
  // A 022 mask makes the expected 0644 for a newly made file hold; the old mask is restored at the
  // end.
  const mode_t mask = ::umask(022);
  struct Case {
    const char* what;
    mode_t mode;
    bool others;
    mode_t expected;
  } cases[] = {
    { "the user's own file", 0640, false, 0640 },
    { "a neighbour's world-writable file", 0777, true, 0644 },
    { "a neighbour's set-uid file", 04755, true, 0644 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.others && ::geteuid() != 0) continue;  // only root can give a file to somebody else
    folder.Write("00000001.info", "[Notes]\r\nBy = scanner\r\n");
    ::chmod(folder.Native("00000001.info").c_str(), c.mode);
    if (c.others) {
      // Hands the file to another user and group id, which only root can do.
      ASSERT_EQ(::chown(folder.Native("00000001.info").c_str(), 65534, 65534), 0);
    }
    CQVBDEImageInfoFormat format;
    format.Open(folder.Wide("00000001.info"));
    ASSERT_TRUE(format.SetRemarkType(2));
    struct stat st;
    ASSERT_EQ(::stat(folder.Native("00000001.info").c_str(), &st), 0);
    // Only permission and special bits are compared: the user's 0640 is kept, while a foreign
    // file's mode, set-uid bit included, gives way to 0644 under the 022 mask; the owner must be
    // the test's own user.
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  ::umask(mask);
}
