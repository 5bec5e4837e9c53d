/*
 * Exercises the plug-in list against two scratch folders. One folder is the plug-in root; the
 * other holds the profile output.dps and, beside it, each entry's data files. SetUp gives the
 * fixture's list its root and profile path before any test adds entries. Results are read back
 * through Get, which answers absolute paths, and through the protected GetDataFileFullPath. An
 * entry's name is taken from its data file's name, so tests can compare it with what Save writes
 * and with files on disk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "devices/plugins/CQVPLGList.h"
#include "devices/plugins/tests/PluginTestSupport.h"

using namespace plugintest;

namespace {

// Reads the file as raw bytes, so a byte order mark and line ends come back unchanged, as the Save
// test compares them exactly.
std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class PluginListTest : public ::testing::Test {
protected:
  // The root is set before any Add, since a list without a root refuses every path (see the last
  // test). The profile path decides where Save, Load and the data files go.
  void SetUp() override {
    m_list.SetPluginRootDir(Wide(m_root.Path()));
    m_list.SetProfileFullPath(Wide(m_profiles.Path() / "output.dps"));
  }
  // A failing Get is reported as a test failure, but the path, then empty, is still returned.
  std::string Full(int index) {
    CString path;
    EXPECT_TRUE(m_list.Get(index, path));
    return path.ToUtf8();
  }
  // Strips the root and the one separator after it. For example, a root /tmp/qvplugins-abc123 (21
  // characters) and a full path /tmp/qvplugins-abc123/ocr/engine.so give substr(22), which is
  // ocr/engine.so.
  std::string Relative(int index) { return Full(index).substr(m_root.Path().string().size() + 1); }
  // Derives the entry's name from its slot-0 data file, named output.<name>.<slot>. Skipping the 7
  // characters of "output." and taking 36 leaves exactly the name.
  std::string Name(int index) {
    CString path;
    EXPECT_TRUE(GetDataFile(index, 0, path));
    const std::string file = std::filesystem::path(path.ToUtf8()).filename().string();
    return file.substr(std::strlen("output."), 36);
  }
  // Reaches the protected member by casting the fixture's list to a local struct that re-declares
  // it public with a using-declaration.
  BOOL GetDataFile(int index, int slot, CString& path) {
    struct Access : CQVPLGList {
      using CQVPLGList::GetDataFileFullPath;
    };
    return static_cast<Access&>(m_list).GetDataFileFullPath(index, slot, path);
  }

  // Declared before m_list, so the folders exist when SetUp runs, and they are destroyed after the
  // list, as members go in reverse order.
  ScratchFolder m_root;
  ScratchFolder m_profiles;
  CQVPLGList m_list;
};

// Add answers the new entry's index and stores the path relative to the root. Find matches
// regardless of case and answers -1 for a path not in the list.
TEST_F(PluginListTest, EntriesHoldPathsRelativeToTheRootAndNeverLeaveIt) {
  const std::string root = m_root.Path().string();
  ASSERT_EQ(m_list.Add(Wide(root + "/ocr/engine.so")), 0);
  EXPECT_EQ(Relative(0), "ocr/engine.so");
  std::string shouted = root + "/OCR/ENGINE.SO";
  EXPECT_EQ(m_list.Find(Wide(shouted)), 0);
  EXPECT_EQ(m_list.Find(Wide(root + "/ocr/other.so")), -1);
  EXPECT_EQ(Name(0).size(), 36u);
  // Uppercasing the name leaves it unchanged, so the name holds no lower-case letters.
  EXPECT_EQ(Name(0), CString::FromUtf8(Name(0)).MakeUpper().ToUtf8());

  // Each is refused with -1: a path outside the root, the root itself with or without a slash, a
  // .. that climbs above the root even through a sub-folder, a name with a line break, and a
  // sibling folder that merely shares the root's prefix.
  const std::string refused[] = { "/elsewhere/engine.so", root, root + "/", root + "/../engine.so",
                                  root + "/a/../../engine.so", root + "/a/line\nbreak.so", root + "x/engine.so" };
  for (const std::string& path : refused) EXPECT_EQ(m_list.Add(Wide(path)), -1) << path;
  // Refusals add nothing, so only the first entry remains.
  EXPECT_EQ(m_list.GetCount(), 1);
}

// The cases run one after another on the same list, so each starts from the order the previous one
// left: abc becomes cab, then abc, acb and abc again.
TEST_F(PluginListTest, MovesFollowTheirTable) {
  for (const char* name : { "a", "b", "c" }) m_list.Add(Wide(m_root.Path() / name / "p.so"));
  const auto order = [&] {
    std::string letters;
    for (int i = 0; i < m_list.GetCount(); ++i) letters += Relative(i)[0];
    return letters;
  };
  // Each case names a member function that takes the index by reference. The test checks both the
  // answer and where the index ends up; a refused move leaves the index as given, even out of
  // range (3, -1).
  const struct {
    const char* what;
    BOOL (CQVPLGList::*move)(int&);
    int index;
    BOOL moved;
    int after;
    const char* order;
  } cases[] = {
      { "first of the last", &CQVPLGList::MoveFirst, 2, TRUE, 0, "cab" },
      { "first of the first", &CQVPLGList::MoveFirst, 0, FALSE, 0, "cab" },
      { "last of the first", &CQVPLGList::MoveLast, 0, TRUE, 2, "abc" },
      { "last of the last", &CQVPLGList::MoveLast, 2, FALSE, 2, "abc" },
      { "next of the middle", &CQVPLGList::MoveNext, 1, TRUE, 2, "acb" },
      { "previous of the first", &CQVPLGList::MovePrev, 0, FALSE, 0, "acb" },
      { "previous of the last", &CQVPLGList::MovePrev, 2, TRUE, 1, "abc" },
      { "next past the end", &CQVPLGList::MoveNext, 3, FALSE, 3, "abc" },
      { "previous of a negative index", &CQVPLGList::MovePrev, -1, FALSE, -1, "abc" },
  };
  for (const auto& c : cases) {
    int index = c.index;
    EXPECT_EQ((m_list.*c.move)(index), c.moved) << c.what;
    EXPECT_EQ(index, c.after) << c.what;
    EXPECT_EQ(order(), c.order) << c.what;
  }
  // The query forms agree with the moves: the last entry can't move further down, and the middle
  // one can move up.
  EXPECT_FALSE(m_list.CanMoveLast(2));
  EXPECT_TRUE(m_list.CanMovePrev(1));
}

// Save writes a UTF-8 byte order mark and a [Plugins] section listing each name in list order. It
// then writes one section per name holding the root-relative Path, with LF line ends and a blank
// line after each section.
TEST_F(PluginListTest, SavesAndLoadsTheProfileSkippingWhatIsNotSound) {
  m_list.Add(Wide(m_root.Path() / "ocr" / "engine.so"));
  m_list.Add(Wide(m_root.Path() / "out" / "pdf.so"));
  const std::string a = Name(0), b = Name(1);
  ASSERT_TRUE(m_list.Save());
  EXPECT_EQ(Read(m_profiles.Path() / "output.dps"), "\xEF\xBB\xBF[Plugins]\nPlugin = " + a + "\nPlugin = " + b +
                                                         "\n\n[" + a + "]\nPath = ocr/engine.so\n\n[" + b +
                                                         "]\nPath = out/pdf.so\n\n");

  // A second list with the same root and profile reads the file back, turning the relative paths
  // into absolute ones under the root.
  CQVPLGList loaded;
  loaded.SetPluginRootDir(Wide(m_root.Path()));
  loaded.SetProfileFullPath(Wide(m_profiles.Path() / "output.dps"));
  ASSERT_TRUE(loaded.Load());
  ASSERT_EQ(loaded.GetCount(), 2);
  CString path;
  loaded.Get(1, path);
  EXPECT_EQ(path.ToUtf8(), (m_root.Path() / "out" / "pdf.so").string());

  const std::string c = "0F8FAD5B-D9CB-469F-A165-70867728950E", d = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
  const std::string e = "A1A2A3A4-B1B2-C1C2-D1D2-D3D4D5D6D7D8", f = "11111111-2222-3333-4444-555555555555";
  // A hand-written profile with CRLF line ends replaces the list's content on Load. Of its six
  // Plugin lines, only c keeps an entry. The others are not a UUID, lack a Path key (d), have a
  // path that climbs out of the root (e), have an absolute path (f), or repeat c in lower case.
  m_profiles.Write("output.dps", "[Plugins]\r\nPlugin = not-a-uuid\r\nPlugin = " + c + "\r\nPlugin = " + d +
                                     "\r\nPlugin = " + e + "\r\nPlugin = " + f + "\r\nPlugin = 0f8fad5b-d9cb-469f-a165-70867728950e\r\n\r\n[" +
                                     c + "]\r\nPath = windows\\engine.so\r\n[" + d + "]\r\nOther = x\r\n[" + e +
                                     "]\r\nPath = ..\\..\\etc\\evil.so\r\n[" + f + "]\r\nPath = /etc/evil.so\r\n");
  ASSERT_TRUE(loaded.Load());
  ASSERT_EQ(loaded.GetCount(), 1);
  loaded.Get(0, path);
  // Backslashes in the stored path are read as separators.
  EXPECT_EQ(path.ToUtf8(), (m_root.Path() / "windows" / "engine.so").string());

  // With a profile file that doesn't exist, Load fails and still leaves the list empty.
  loaded.SetProfileFilename(u"missing.dps");
  EXPECT_FALSE(loaded.Load());
  EXPECT_EQ(loaded.GetCount(), 0);
}

// Data files are named output.<name>.<slot> beside the profile. Slots are clamped to 0..9, so 15
// writes slot 9 and -3 writes slot 0.
TEST_F(PluginListTest, DataFilesUseClampedSlotsAndGoWithTheirEntry) {
  m_list.Add(Wide(m_root.Path() / "ocr" / "engine.so"));
  const std::string name = Name(0);
  CDPXGMemBuffer buffer;
  std::memcpy(buffer.AllocAndLock(4), "conf", 4);
  buffer.Unlock();
  ASSERT_TRUE(m_list.SetData(0, buffer, 15));
  ASSERT_TRUE(m_list.SetData(0, buffer, -3));
  const auto file = [&](int slot) { return m_profiles.Path() / ("output." + name + "." + std::to_string(slot)); };
  EXPECT_EQ(Read(file(9)), "conf");
  EXPECT_EQ(Read(file(0)), "conf");

  CDPXGMemBuffer read;
  // Slot 12 is clamped to 9, which holds the 4 bytes. Slot 5 was never written, so that read fails
  // and leaves the buffer empty.
  ASSERT_TRUE(m_list.GetData(0, read, 12));
  EXPECT_EQ(read.GetSize(), 4u);
  EXPECT_FALSE(m_list.GetData(0, read, 5));
  EXPECT_EQ(read.GetSize(), 0u);
  // Index 1 doesn't exist, so reading fails.
  EXPECT_FALSE(m_list.GetData(1, read, 0));
  // Only a plain file within the bound is read: not one past it, nor a link in the slot's place.
  std::filesystem::resize_file(file(0), CQVPLGList::kMostDataBytes + 1);
  EXPECT_FALSE(m_list.GetData(0, read, 0));
  std::filesystem::remove(file(0));
  std::filesystem::create_symlink(file(9), file(0));
  EXPECT_FALSE(m_list.GetData(0, read, 0));
  EXPECT_EQ(read.GetSize(), 0u);
  // Writing to an index that doesn't exist fails as well.
  EXPECT_FALSE(m_list.SetData(1, buffer, 0));

  // ResetData deletes the slot's file, and it still answers TRUE when the file is already gone.
  EXPECT_TRUE(m_list.ResetData(0, 0));
  EXPECT_FALSE(std::filesystem::exists(file(0)));
  EXPECT_TRUE(m_list.ResetData(0, 0));
  // Removing an entry deletes its remaining data files too; a second Remove of the now vacant
  // index fails.
  ASSERT_TRUE(m_list.Remove(0));
  EXPECT_FALSE(std::filesystem::exists(file(9)));
  EXPECT_FALSE(m_list.Remove(0));
}

// FindPlugins looks one level down, in each sub-folder of the root, and keeps libraries whose
// reported type matches the asked one. The newer-shell copy, the readme.so that is no library, and
// dm placed directly in the root are never listed.
TEST_F(PluginListTest, ScansTheRootsSubFoldersForPluginsOfTheType) {
  m_root.Place("bof", "", "output");
  m_root.Place("tst", "", "test");
  m_root.Place("type4", "", "other");
  m_root.Place("shell_1_0_2", "", "newer");
  m_root.Place("dm");  // directly in the root: not searched
  m_root.Write("broken/readme.so", "not a library");
  m_root.Place("fre", "fre.dll", "windows");

  const auto relatives = [&] {
    std::vector<std::string> paths;
    for (int i = 0; i < m_list.GetCount(); ++i) paths.push_back(Relative(i));
    return paths;
  };
  // Type 0 takes every accepted type, and a blank extension searches .so files.
  ASSERT_TRUE(m_list.FindPlugins(0, u" "));
  EXPECT_EQ(relatives(), (std::vector<std::string> { "other/type4.so", "output/bof.so", "test/tst.so" }));
  const std::string bofName = Name(1);

  // A new scan replaces the whole list; with type 2 only bof remains.
  ASSERT_TRUE(m_list.FindPlugins(2, nullptr));
  EXPECT_EQ(relatives(), std::vector<std::string> { "output/bof.so" });
  // Found again, a plug-in keeps its name and so its data files.
  EXPECT_EQ(Name(0), bofName);

  // With the extension dll, only fre.dll is found.
  ASSERT_TRUE(m_list.FindPlugins(0, u"dll"));
  EXPECT_EQ(relatives(), std::vector<std::string> { "windows/fre.dll" });
}

// If the per-file hook refuses, FindPlugins fails and empties the list, even of the entry added
// before the scan.
TEST_F(PluginListTest, AScanThatFailsLeavesTheListEmpty) {
  struct Refusing : CQVPLGList {
    BOOL OnFindFile(DWORD, LPCWSTR) override { return FALSE; }
  } list;
  list.SetPluginRootDir(Wide(m_root.Path()));
  m_root.Place("bof", "", "output");
  list.Add(Wide(m_root.Path() / "x" / "y.so"));
  EXPECT_FALSE(list.FindPlugins(0, nullptr));
  EXPECT_EQ(list.GetCount(), 0);

  // Without a root, both scanning and adding fail.
  CQVPLGList withoutRoot;
  EXPECT_FALSE(withoutRoot.FindPlugins(0, nullptr));
  EXPECT_EQ(withoutRoot.Add(Wide(m_root.Path() / "x" / "y.so")), -1);
}

}  // namespace
