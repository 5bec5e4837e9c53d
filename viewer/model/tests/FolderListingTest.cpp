// Image folders found from listings give the answers the platform's own look at each folder gives:
// exact names first, else the first name in byte order equal without regard to case (also beyond
// ASCII), links followed, files and broken links not folders.

#include "platform/core/fileapi.h"
#include "viewer/model/CIBSFolderListing.h"
#include "viewer/model/tests/BatchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(FolderListing, AnswersAsThePlatformLooks) {
  TempFolder folder;
  const fs::path data = folder.Path() / "DOC_CD/data";  // asked for as "DATA"
  for (const char* made : {"1/00", "2/Ab", "3/AB", "\xC3\xA4/00", "elsewhere/x"}) fs::create_directories(data / made);
  WriteBytes(data / "3/ab", "a file");
  WriteBytes(data / "5", "a file");
  fs::create_directories(data / "4");
  fs::create_directory_symlink(data / "elsewhere/x", data / "4/00");
  fs::create_directory_symlink(data / "gone", data / "4/01");

  const struct {
    std::u16string first;
    std::u16string second;
    bool expected;
  } cases[] = {
      {u"1", u"00", true},   {u"1", u"01", false},  {u"2", u"ab", true},   {u"2", u"AB", true},
      {u"3", u"Ab", true},   {u"3", u"ab", false},  {u"3", u"AB", true},   {u"4", u"00", true},
      {u"4", u"01", false},  {u"\u00c4", u"00", true}, {u"5", u"00", false}, {u"6", u"00", false},
  };
  CIBSFolderListing listing(folder.Wide("DOC_CD/DATA"));
  for (const auto& c : cases) {
    const CString path = folder.Wide("DOC_CD/DATA/") + CString(c.first) + u"/" + CString(c.second);
    const DWORD attributes = GetFileAttributesW(path);
    const bool platform = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(platform, c.expected) << path.ToUtf8();
    EXPECT_EQ(listing.HasFolder(c.first, c.second), c.expected) << path.ToUtf8();
  }
}
