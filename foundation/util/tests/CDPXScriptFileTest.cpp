/*
 * Tests CDPXScriptFile, a reader and writer of sectioned key = value profiles, by writing bytes
 * into a TestFolder, opening them, acting through the getters and setters, and comparing the bytes
 * on disk with what Saved builds. Edits save the file after each change unless SetAutoSave(FALSE)
 * is called, so the bytes read back after a Set or Add call are what that call wrote. The cases
 * cover loading in several encodings and line ends, typed reads, where edits land, refused edits,
 * list views that borrow the file's lines, blank-line trimming, failed and refused saves, a size
 * limit on loading, and random files that must settle into a form that loads and saves unchanged.
 * Random draws from a fixed seed, so every run builds the same files.
 */
#include "foundation/util/CDPXScriptFile.h"
#include "foundation/util/tests/TextBytes.h"
#include "platform/core/tests/GermanLocale.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The mark every save writes first; inputs with and without it both load.
const std::string kMark = "\xEF\xBB\xBF";

// Each line gets the ending, the last one too, so Join({"a", "b"}, "\n") is "a\nb\n" and an empty
// list gives an empty string.
std::string Join(const std::vector<std::string>& lines, const std::string& ending) {
  std::string out;
  for (const std::string& line : lines) out += line + ending;
  return out;
}

// A number below a bound, from a fixed seed: random files that are the same at every run.
class Random {
public:
  explicit Random(std::uint32_t seed) : m_seed(seed) {}
  // The bound must not be zero; the result lies in [0, bound). Each call advances the seed, so
  // adding or moving a call changes every random file built after it.
  size_t operator()(size_t bound) {
    m_seed = m_seed * 1664525u + 1013904223u;
    // The low 8 bits of the new seed are shifted out before the modulo.
    return static_cast<size_t>((m_seed >> 8) % bound);
  }

private:
  std::uint32_t m_seed;
};

// What a save writes: the mark, then every line with CR LF.
std::string Saved(const std::vector<std::string>& lines) { return kMark + Join(lines, "\r\n"); }

// A profile as another editor leaves it: comments, free text, repeated keys and sections, keys
// before the first header, odd spacing, and lines this format does not know.
const std::vector<std::string> kEditorLines = {
    "",
    "; Settings written by hand",
    "TopKey=before any header",
    "[General]",
    "Name=J\xC3\xBCrgen",
    "  Count = 42  ",
    "Count = 7",
    "Flag=yes",
    "\"quoted\" = free text",
    "free text line",
    "[ Spaced ]  ; a comment after the header",
    "Hidden = 1",
    "",
    "[general]",
    "Later = 3",
    "[Broken",
    "=starts with an equals sign",
    "a = b = c",
    "",
    "",
};

// The same file after loading and saving: blank lines at both ends dropped, the others kept,
// key lines written as "key = value", the unclosed header written as an empty line.
const std::vector<std::string> kSavedLines = {
    "; Settings written by hand",
    "TopKey = before any header",
    "[General]",
    "Name = J\xC3\xBCrgen",
    "Count = 42",
    "Count = 7",
    "Flag = yes",
    "\"quoted\" = free text",
    "free text line",
    "[ Spaced ]",
    "Hidden = 1",
    "",
    "[general]",
    "Later = 3",
    "",
    "=starts with an equals sign",
    "a = b = c",
};

}  // namespace

TEST(CDPXScriptFile, LoadsFilesOfOtherEditorsAndSavesThemBackLineForLine) {
  // The profile with CR LF line ends and the one two-byte UTF-8 sequence in kEditorLines swapped
  // for its single Windows-1252 byte; find returns its first and only place.
  std::string ansi = Join(kEditorLines, "\r\n");
  ansi.replace(ansi.find("\xC3\xBC"), 2, "\xFC");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8 with mark, CR LF", kMark + Join(kEditorLines, "\r\n")},
      {"UTF-8 without mark, LF", Join(kEditorLines, "\n")},
      {"UTF-8 without mark, no final line end", Join(kEditorLines, "\n").substr(0, Join(kEditorLines, "\n").size() - 1)},
      {"UTF-16LE, CR LF", "\xFF\xFE" + Utf16(Join(kEditorLines, "\r\n"), false)},
      {"UTF-16BE, LF", "\xFE\xFF" + Utf16(Join(kEditorLines, "\n"), true)},
      {"Windows-1252, CR LF", ansi},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    // A fresh folder per case, so no case reads the file another one saved.
    folder.Write("p.ini", c.bytes);
    CDPXScriptFile file;
    ASSERT_TRUE(file.Open(folder.Wide("p.ini"))) << c.what;
    CString value;
    // FALSE means the named section is used, not the current one; the lowercase key and uppercase
    // section still find Name in [General], so both match without regard to case, and the earlier
    // of the two general sections is searched first.
    EXPECT_TRUE(file.GetString(u"name", value, FALSE, u"GENERAL")) << c.what;
    EXPECT_EQ(value, u"J\u00fcrgen") << c.what;
    ASSERT_TRUE(file.Save()) << c.what;
    // Whatever the input encoding or line ends, the save writes UTF-8 with the mark and CR LF.
    EXPECT_EQ(folder.Read("p.ini"), Saved(kSavedLines)) << c.what;
  }
}

TEST(CDPXScriptFile, ReadsTypedValues) {
  TestFolder folder;
  folder.Write("p.ini", Join({"top = 5", "[S]", "text = hello world", "n = 42", "neg = -17", "lead =   +8 apples",
                              "letters = abc", "big = 99999999999", "min = -2147483648", "t1 = TRUE", "t2 = yes",
                              "t3 = t", "t4 = Y", "t5 = 1", "t6 = -1", "f1 = false", "f2 = NO", "f3 = f",
                              "f4 = n", "f5 = 2", "f6 = 0", "f7 = maybe", "empty =", "dup = first", "dup = second",
                              "[ Padded ]", "p = 1", "[s]", "late = 9"},
                             "\r\n"));
  CDPXScriptFile file;
  ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
  // The current section is stored trimmed, so lookups of "s" reach both [S] and the later [s].
  file.SetCurrentSection(u"  s  ");
  EXPECT_EQ(file.GetCurrentSection(), u"s");

  struct StringCase {
    const char16_t* section;  // null: the current section
    const char16_t* key;
    BOOL found;
    const char* value;
  };
  // A null section turns into TRUE for the current section. Traced: " TEXT " is trimmed and
  // matched without case; "" reaches the keys before the first header; "dup" gives its first line;
  // "late" comes from the second [s]; "empty" is found with an empty value. "[ Padded ]" matches
  // neither "Padded" nor " Padded ", so a header keeps its inner spaces while the name asked for
  // is trimmed.
  const StringCase strings[] = {
      {nullptr, u"text", TRUE, "hello world"}, {nullptr, u" TEXT ", TRUE, "hello world"},
      {u"", u"top", TRUE, "5"},                {nullptr, u"dup", TRUE, "first"},
      {nullptr, u"late", TRUE, "9"},           {nullptr, u"empty", TRUE, ""},
      {nullptr, u"missing", FALSE, ""},        {u"Padded", u"p", FALSE, ""},
      {u" Padded ", u"p", FALSE, ""},          {u"nosuch", u"text", FALSE, ""},
  };
  for (const StringCase& c : strings) {
    // Starting from "stale" shows that a key that is not found clears the value to empty.
    CString value = u"stale";
    EXPECT_EQ(file.GetString(c.key, value, c.section == nullptr, c.section), c.found) << CString(c.key);
    EXPECT_EQ(value.ToUtf8(), c.value) << CString(c.key);
  }
  CString untouched = u"kept";
  // A blank key returns FALSE and, unlike a missing key, leaves the value as it was.
  EXPECT_FALSE(file.GetString(u"   ", untouched));
  EXPECT_EQ(untouched, u"kept") << "a blank key leaves the value alone";

  // Numbers must read the same under the German locale as under any other.
  GermanLocale german;
  EXPECT_TRUE(german.Active()) << "scripts/install-deps.sh generates de_DE.UTF-8";
  struct IntCase {
    const char16_t* key;
    BOOL found;
    int value;
    int unsignedValue;
  };
  // Traced: "   +8 apples" gives 8, so leading spaces and a plus sign are taken and trailing text
  // is ignored; "abc", an empty value and a number beyond int are not found and give 0. The lowest
  // int is written as -2147483647 - 1 because the literal 2147483648 does not fit an int. GetUInt
  // finds a negative number but gives 0 for it.
  const IntCase ints[] = {
      {u"n", TRUE, 42, 42},      {u"neg", TRUE, -17, 0},   {u"lead", TRUE, 8, 8},
      {u"letters", FALSE, 0, 0}, {u"big", FALSE, 0, 0},    {u"min", TRUE, -2147483647 - 1, 0},
      {u"empty", FALSE, 0, 0},   {u"missing", FALSE, 0, 0},
  };
  for (const IntCase& c : ints) {
    int value = 12345;
    EXPECT_EQ(file.GetInt(c.key, value), c.found) << CString(c.key);
    EXPECT_EQ(value, c.value) << CString(c.key);
    value = 12345;
    EXPECT_EQ(file.GetUInt(c.key, value), c.found) << CString(c.key);
    EXPECT_EQ(value, c.unsignedValue) << CString(c.key);
  }

  struct BoolCase {
    const char16_t* key;
    BOOL found;
    BOOL value;
  };
  // Only TRUE, yes, t, Y, 1 and -1 read as TRUE; every other value, 2, 0, maybe and an empty one
  // among them, is found and reads FALSE, and only a missing key returns FALSE.
  const BoolCase bools[] = {
      {u"t1", TRUE, TRUE},  {u"t2", TRUE, TRUE},  {u"t3", TRUE, TRUE},  {u"t4", TRUE, TRUE},  {u"t5", TRUE, TRUE},
      {u"t6", TRUE, TRUE},  {u"f1", TRUE, FALSE}, {u"f2", TRUE, FALSE}, {u"f3", TRUE, FALSE}, {u"f4", TRUE, FALSE},
      {u"f5", TRUE, FALSE}, {u"f6", TRUE, FALSE}, {u"f7", TRUE, FALSE}, {u"empty", TRUE, FALSE},
      {u"missing", FALSE, FALSE},
  };
  for (const BoolCase& c : bools) {
    // 77 is neither TRUE nor FALSE, so every case shows that the value is written even when the
    // key is missing.
    BOOL value = 77;
    EXPECT_EQ(file.GetBool(c.key, value), c.found) << CString(c.key);
    EXPECT_EQ(value, c.value) << CString(c.key);
  }
}

TEST(CDPXScriptFile, EditsLinesInPlaceAndSavesEachEdit) {
  // Two spellings of one section, [A] and [a], with free text in each, so each case can show which
  // occurrence an edit goes to.
  const std::vector<std::string> start = {
      "; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "tail text",
  };
  struct Case {
    const char* what;
    BOOL (*edit)(CDPXScriptFile& file);
    std::vector<std::string> expected;
  };
  // Traced per case: " K " and "  new  " are trimmed and replace the first k line under [A]; a new
  // key and AddLine go into the last occurrence of the section, [a]; an added "y=2" is taken as a
  // key line and written "y = 2"; a missing section is appended with its name trimmed;
  // DeleteSection takes both [A] and [a] with their free text but leaves "; head comment", the
  // blank line and "; about B".
  const Case cases[] = {
      {"SetString rewrites the first of repeated keys, in the caller's spelling",
       [](CDPXScriptFile& f) { return f.SetString(u" K ", u"  new  ", FALSE, u"a"); },
       {"; head comment", "[A]", "K = new", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "tail text"}},
      {"SetString adds a key after the section's last header or key line, before its free text",
       [](CDPXScriptFile& f) { return f.SetString(u"n", u"4", FALSE, u"A"); },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "n = 4", "tail text"}},
      {"AddLine goes after the free text",
       [](CDPXScriptFile& f) { return f.AddLine(u"; added", FALSE, u"A"); },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "tail text", "; added"}},
      {"AddLine of a key line",
       [](CDPXScriptFile& f) { return f.AddLine(u"y=2", FALSE, u"B"); },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "y = 2", "[a]", "m = 3", "tail text"}},
      {"a new section is appended with its line",
       [](CDPXScriptFile& f) { return f.SetString(u"z", u"0", FALSE, u" New "); },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "tail text", "[New]", "z = 0"}},
      {"AddLine into a missing section",
       [](CDPXScriptFile& f) { return f.AddLine(u"", FALSE, u"C"); },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "tail text", "[C]"}},
      {"DeleteSection removes every header, key and free text of the section, not comments or blanks",
       [](CDPXScriptFile& f) { return f.DeleteSection(FALSE, u"a"); },
       {"; head comment", "", "; about B", "[B]", "x = 1"}},
      {"DeleteSection of a missing section still saves",
       [](CDPXScriptFile& f) { return f.DeleteSection(FALSE, u"none"); },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "tail text"}},
      {"numbers and booleans",
       [](CDPXScriptFile& f) -> BOOL {
         // SetUInt of -5 writes 0 and SetBool of 7 writes 1; the three keys land in [B] in call
         // order, each call saving on its own.
         return f.SetInt(u"i", -1234567, FALSE, u"B") && f.SetUInt(u"u", -5, FALSE, u"B") && f.SetBool(u"b", 7, FALSE, u"B");
       },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "i = -1234567", "u = 0", "b = 1", "[a]", "m = 3", "tail text"}},
      {"the current section",
       [](CDPXScriptFile& f) {
         // " b " is trimmed and matches [B] without case, so the existing x line is replaced.
         f.SetCurrentSection(u" b ");
         return f.SetString(u"x", u"9");
       },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 9", "[a]", "m = 3", "tail text"}},
      {"keys before the first header",
       [](CDPXScriptFile& f) { return f.SetString(u"top", u"1", FALSE, nullptr); },
       {"; head comment", "[A]", "k = 1", "k = 2", "free text", "", "; about B", "[B]", "x = 1", "[a]", "m = 3", "tail text", "[]", "top = 1"}},
  };
  for (const Case& c : cases) {
    // Set inside each case so the written numbers are compared under the German locale.
    GermanLocale german;  // numbers are written the same under any locale
    TestFolder folder;
    folder.Write("p.ini", kMark + Join(start, "\r\n"));
    CDPXScriptFile file;
    ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
    EXPECT_TRUE(c.edit(file)) << c.what;
    // Auto-save wrote the edit; no Save call is made.
    EXPECT_EQ(folder.Read("p.ini"), Saved(c.expected)) << c.what;
    // What was saved loads back as the same lines.
    CDPXScriptFile again;
    // Loading the saved bytes and saving again must change nothing.
    ASSERT_TRUE(again.Open(folder.Wide("p.ini")));
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(folder.Read("p.ini"), Saved(c.expected)) << c.what << " (loaded again)";
  }
}

TEST(CDPXScriptFile, RefusesEditsThatWouldBreakTheLines) {
  // Every case below must be refused and leave the lines as they were.
  const std::string original = Saved({"[S]", "k = 1", "free"});
  struct Case {
    const char* what;
    BOOL (*edit)(CDPXScriptFile& file);
  };
  // Refused: a blank key; a CR or LF in a key, value, section name or added line; a key that holds
  // "=" or a quote or starts like a header or a comment; and an added "[unclosed", which would be
  // saved as an empty line.
  const Case cases[] = {
      {"blank key", [](CDPXScriptFile& f) { return f.SetString(u"  ", u"v", FALSE, u"S"); }},
      {"line feed in a value", [](CDPXScriptFile& f) { return f.SetString(u"k", u"1\n[Other]\nk = 2", FALSE, u"S"); }},
      {"carriage return in a value", [](CDPXScriptFile& f) { return f.SetString(u"k", u"1\r2", FALSE, u"S"); }},
      {"line feed in a key", [](CDPXScriptFile& f) { return f.SetString(u"a\nb", u"v", FALSE, u"S"); }},
      {"equals sign in a key", [](CDPXScriptFile& f) { return f.SetString(u"a=b", u"v", FALSE, u"S"); }},
      {"quote in a key", [](CDPXScriptFile& f) { return f.SetString(u"it's", u"v", FALSE, u"S"); }},
      {"key that opens a section", [](CDPXScriptFile& f) { return f.SetString(u"[x]", u"v", FALSE, u"S"); }},
      {"key that is a comment", [](CDPXScriptFile& f) { return f.SetString(u";x", u"v", FALSE, u"S"); }},
      {"line feed in a section name", [](CDPXScriptFile& f) { return f.SetString(u"k", u"v", FALSE, u"S]\n[T"); }},
      {"line feed in an added line", [](CDPXScriptFile& f) { return f.AddLine(u"a\nb", FALSE, u"S"); }},
      {"added line that would be written back empty", [](CDPXScriptFile& f) { return f.AddLine(u"[unclosed", FALSE, u"S"); }},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    folder.Write("p.ini", original);
    CDPXScriptFile file;
    ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
    EXPECT_FALSE(c.edit(file)) << c.what;
    // Saving after the refusal writes the original bytes again, so the refused edit changed
    // nothing in memory.
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(folder.Read("p.ini"), original) << c.what;
  }
}

TEST(CDPXScriptFile, QueriesGiveViewsOfTheLines) {
  TestFolder folder;
  // [One] and [ONE] are one section in two places, with free text in each and [two] between them.
  folder.Write("p.ini", Join({"pre = 0", "[One]", "a = 1", "text one", "b = 2", "[two]", "a = x", "[ONE]", "a = 3",
                              "text two", "[Three]"},
                             "\n"));
  CDPXScriptFile file;
  ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
  // Each entry is written out as its saved line.
  auto formatted = [](const CDPXScriptItemList& list) {
    std::vector<std::string> lines;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
      CString line;
      static_cast<CDPXScriptItem*>(list.GetNext(pos))->Format(line);
      lines.push_back(line.ToUtf8());
    }
    return lines;
  };
  CDPXScriptItemList list;
  EXPECT_TRUE(list.OwnsItems());
  ASSERT_TRUE(file.GetSections(list));
  // After a query the list no longer owns its entries: they are the file's own lines, so dropping
  // the list frees none of them.
  EXPECT_FALSE(list.OwnsItems());
  // Each section is listed once, in the spelling of its first header.
  EXPECT_EQ(formatted(list), (std::vector<std::string>{"[One]", "[two]", "[Three]"}));
  ASSERT_TRUE(file.GetKeys(u" one ", list));
  // Keys of both occurrences, in file order, with free text left out.
  EXPECT_EQ(formatted(list), (std::vector<std::string>{"a = 1", "b = 2", "a = 3"}));
  ASSERT_TRUE(file.GetKeyItems(u"ONE", u"A", list));
  EXPECT_EQ(formatted(list), (std::vector<std::string>{"a = 1", "a = 3"}));
  // GetLines gives only the free text lines.
  ASSERT_TRUE(file.GetLines(u"one", list));
  EXPECT_EQ(formatted(list), (std::vector<std::string>{"text one", "text two"}));
  ASSERT_TRUE(file.GetKeys(u"", list));
  EXPECT_EQ(formatted(list), (std::vector<std::string>{"pre = 0"}));
  // An empty result still returns TRUE, and the earlier contents of the list are cleared.
  ASSERT_TRUE(file.GetKeys(u"missing", list));
  EXPECT_EQ(list.GetCount(), 0);

  // The view's entries belong to the file: dropping the view leaves them.
  CString key;
  {
    CDPXScriptItemList view;
    file.GetKeyItems(u"two", u"a", view);
    ASSERT_EQ(view.GetCount(), 1);
    CDPXScriptItem* item = static_cast<CDPXScriptItem*>(view.GetHead());
    // The entry is read through the view before the view goes out of scope.
    EXPECT_TRUE(item->GetKey(key));
  }
  CString value;
  // The line the view pointed to is still in the file after the view is gone.
  EXPECT_TRUE(file.GetString(u"a", value, FALSE, u"two"));
  EXPECT_EQ(value, u"x");
}

TEST(CDPXScriptFile, SavingDropsBlankLinesAtTheEndsOnly) {
  struct Case {
    bool removeAllFirst;
    std::vector<std::string> expected;
  };
  // Saving drops blank lines at the start and the end; removing all of them first takes the inner
  // ones too. Comments are never blank lines.
  const Case cases[] = {
      {false, {"; c", "[S]", "", "k = 1", ";", "x"}},
      {true, {"; c", "[S]", "k = 1", ";", "x"}},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    // Whitespace-only lines count as blank: two lead the file, a tab line sits inside [S], two
    // close it; ";" is a comment.
    folder.Write("p.ini", Join({"", "  ", "; c", "[S]", "\t", "k=1", ";", "x", "", ""}, "\n"));
    CDPXScriptFile file;
    ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
    // With its first argument TRUE, the inner blank lines go as well.
    if (c.removeAllFirst) file.RemoveBlankLines(TRUE, FALSE, FALSE);
    // Save with a path writes that file and leaves p.ini with its blank first lines.
    ASSERT_TRUE(file.Save(folder.Wide("out.ini")));
    EXPECT_EQ(folder.Read("out.ini"), Saved(c.expected)) << "remove all first: " << c.removeAllFirst;
    EXPECT_TRUE(folder.Read("p.ini").starts_with("\n  \n")) << "saving elsewhere leaves the file";
  }
}

TEST(CDPXScriptFile, AutoSaveCreatesAMissingFile) {
  TestFolder folder;
  CDPXScriptFile file;
  // Opening a missing file fails but keeps the path, so the first edit can create the file.
  EXPECT_FALSE(file.Open(folder.Wide("new.ini")));
  EXPECT_EQ(file.GetPath(), folder.Wide("new.ini")) << "the path stays stored";
  EXPECT_FALSE(folder.Exists("new.ini"));
  // The auto-save after this edit writes new.ini.
  EXPECT_TRUE(file.SetString(u"k", u"v", FALSE, u"S"));
  EXPECT_EQ(folder.Read("new.ini"), Saved({"[S]", "k = v"}));

  CDPXScriptFile quiet;
  EXPECT_FALSE(quiet.Open(folder.Wide("quiet.ini")));
  // With auto-save off the edit succeeds in memory and nothing is written until Save.
  quiet.SetAutoSave(FALSE);
  EXPECT_TRUE(quiet.SetString(u"k", u"v", FALSE, u"S"));
  EXPECT_FALSE(folder.Exists("quiet.ini"));
  EXPECT_TRUE(quiet.Save());
  EXPECT_EQ(folder.Read("quiet.ini"), Saved({"[S]", "k = v"}));
  // A blank path is refused, as is Load with no path stored.
  EXPECT_FALSE(quiet.Save(u"   ")) << "a blank path";
  EXPECT_FALSE(CDPXScriptFile().Load()) << "no path stored";
}

TEST(CDPXScriptFile, AFailedSaveKeepsTheFileThatWasThere) {
  TestFolder folder;
  const std::string original = Saved({"[S]", "k = old"});
  folder.Write("p.ini", original);
  CDPXScriptFile file;
  ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
  {
    // While this object lives, a write of more bytes than the limit fails.
    FileSizeLimit limit(40);
    // The edit fails only in its save: the 200 x's stay in memory and the later Save writes them.
    EXPECT_FALSE(file.SetString(u"k", CString(u'x', 200), FALSE, u"S")) << "the failed auto-save is reported";
    EXPECT_FALSE(file.Save());
  }
  EXPECT_EQ(folder.Read("p.ini"), original);
  // The save goes through a file that is removed when it fails, and the old file is kept whole.
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"p.ini"})) << "no temporary file left behind";
  // A path in a folder that does not exist cannot be saved.
  EXPECT_FALSE(file.Save(folder.Wide("missing/p.ini")));
  EXPECT_TRUE(file.Save());
  EXPECT_EQ(folder.Read("p.ini"), Saved({"[S]", "k = " + std::string(200, 'x')}));
}

TEST(CDPXScriptFile, AReadOnlyFileIsNotSaved) {
  TestFolder folder;
  const std::string original = Saved({"[S]", "k = old"});
  folder.Write("p.ini", original);
  ::chmod(folder.Native("p.ini").c_str(), 0444);
  CDPXScriptFile file;
  ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
  // The file loads, but the edit returns FALSE because its auto-save is refused.
  EXPECT_FALSE(file.SetString(u"k", u"new", FALSE, u"S"));
  EXPECT_EQ(folder.Read("p.ini"), original);
}

TEST(CDPXScriptFile, AFileThatCannotBeReadIsNotOverwrittenByAutoSave) {
  // A socket stands for a settings file that is there but cannot be read: running as root,
  // permissions would not keep the test from reading a file.
  TestFolder folder;
  // A socket bound at the path gives a file that exists but cannot be read as a profile.
  const std::string path = folder.Native("p.ini");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  // sun_path must keep room for the terminator: copy writes none, and the zeroed address supplies
  // it.
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  CDPXScriptFile file;
  // Opening fails, and the file is known to be there, unlike the missing file in
  // AutoSaveCreatesAMissingFile.
  EXPECT_FALSE(file.Open(folder.Wide("p.ini")));
  // The edit is refused rather than saved over the socket.
  EXPECT_FALSE(file.SetString(u"k", u"v", FALSE, u"S")) << "the edit is not written over the file";
  struct stat st;
  // lstat looks at the path itself, so a socket still counts even if something is written there
  // later.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode)) << "the file that could not be read is still there";
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"p.ini"}));
  ::close(listener);

  // Once it is gone, or saved on purpose, auto-save works again.
  ::unlink(path.c_str());
  // With the socket unlinked the path is missing, and auto-save creates the file as for a new one.
  EXPECT_TRUE(file.SetString(u"k", u"w", FALSE, u"S"));
  EXPECT_EQ(folder.Read("p.ini"), Saved({"[S]", "k = w"}));
}

TEST(CDPXScriptFile, ALineThatIsNotTextIsKeptWithAReplacementCharacter) {
  TestFolder folder;
  // The \xFF byte is not valid UTF-8 in an otherwise UTF-8 file with the mark.
  folder.Write("p.ini", kMark + Join({"[S]", "bad = a\xFF" "b", "after = 1", "[T]", "last = 2"}, "\r\n"));
  CDPXScriptFile file;
  ASSERT_TRUE(file.Open(folder.Wide("p.ini")));
  EXPECT_TRUE(file.SetString(u"new", u"3", FALSE, u"T"));
  // Only the bad byte turns into the three bytes of the replacement character; the other lines and
  // the new key in [T] are written as usual.
  EXPECT_EQ(folder.Read("p.ini"), Saved({"[S]", "bad = a\xEF\xBF\xBD" "b", "after = 1", "[T]", "last = 2", "new = 3"}));
}

TEST(CDPXScriptFile, AnythingLoadedSavesToAFileThatLoadsBackTheSame) {
  // Random files built from the characters that matter to the format: whatever they hold, saving
  // settles on a file that loads and saves unchanged, and every edit that is accepted reads back
  // as written.
  const std::vector<std::string> pieces = {"[", "]", "=", ";", "\"", "'", " ", "\t", "\r", "\n", "\r\n", "k", "K", "v",
                                           "S", "\xC3\xA4", "\xFF", "\xEF\xBB\xBF", "\xFE\xFF", "\0"s, "[S]", "k = v"};
  const std::vector<std::u16string> words = {u"k", u"K", u" k ", u"a=b", u"[x", u"x]", u";c", u"q\"", u"l\nf", u"v",
                                             u"", u"  ", u"c\rr", u"\u00e4", u"= v", u"S", u"s"};
  Random next(12345);
  // 400 rounds, each joining up to 39 pieces drawn at random.
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    for (size_t n = next(40); n > 0; --n) bytes += pieces[next(pieces.size())];
    TestFolder folder;
    folder.Write("p.ini", bytes);
    CDPXScriptFile file;
    // Open must succeed on any of these bytes.
    ASSERT_TRUE(file.Open(folder.Wide("p.ini"))) << round;
    ASSERT_TRUE(file.Save()) << round;
    // An unclosed header is written as an empty line, which the next save may drop as a blank
    // line at an end; from then on the file stays as it is.
    CDPXScriptFile second;
    ASSERT_TRUE(second.Open(folder.Wide("p.ini")));
    ASSERT_TRUE(second.Save());
    // After the second save the bytes have settled; the third load and save must give them back
    // unchanged.
    const std::string saved = folder.Read("p.ini");
    CDPXScriptFile again;
    ASSERT_TRUE(again.Open(folder.Wide("p.ini")));
    ASSERT_TRUE(again.Save());
    ASSERT_EQ(folder.Read("p.ini"), saved) << "round " << round << ", file " << Printable(bytes);

    // Key and value join two words each, so they mix spaces, "=", brackets, quotes and line ends.
    const CString key(words[next(words.size())] + words[next(words.size())]);
    const CString value(words[next(words.size())] + words[next(words.size())]);
    const CString section(words[next(words.size())]);
    // Refused edits are skipped; an accepted one has auto-saved, so a fresh object reading the
    // file must find it.
    if (!again.SetString(key, value, FALSE, section)) continue;
    CDPXScriptFile check;
    ASSERT_TRUE(check.Open(folder.Wide("p.ini")));
    CString read;
    EXPECT_TRUE(check.GetString(key, read, FALSE, section)) << "round " << round << ", key " << key;
    // Values are stored trimmed, so the read is compared with the trimmed value.
    EXPECT_EQ(read, CString(value).Trim()) << "round " << round << ", key " << key;
  }
}

// Setting many keys at once must leave the file exactly as setting them one by one does: first key
// lines of repeated keys and sections, keys in another case, repeated and refused pairs, new keys
// after the section's last key line, a section appended when missing. Asked to stop at a refused
// pair, it stops where one by one the first refusal would.
TEST(CDPXScriptFile, SetStringsWritesWhatSetStringOneByOneWould) {
  const std::vector<std::string> start = {
      "; head comment", "[A]", "k = 1", "k = 2", "free text", "", "[B]", "x = 1", "[a]", "m = 3", "tail text",
  };
  using Pairs = std::vector<std::pair<CString, CString>>;
  // Repeated keys, a key in another case, padded key and value, a refused key, a blank key and a
  // value with a line feed.
  const Pairs fixed = {{u"K", u"new"}, {u"n", u"4"}, {u" m ", u" 5 "}, {u"a=b", u"refused"}, {u"", u"blank key"},
                       {u"n", u"again"}, {u"o", u"l\nf"}, {u"p", u"6"}, {u"x", u"7"}};
  // For each stop flag, one file takes SetString pair by pair with auto-save off and then one
  // Save; the other takes a single SetStrings. SetStrings must return FALSE only when asked to
  // stop and a pair was refused, and both files must end with the same bytes.
  const auto bothWays = [](const std::string& bytes, const Pairs& pairs, LPCWSTR section, const std::string& what) {
    for (const BOOL stop : {FALSE, TRUE}) {
      TestFolder folder;
      folder.Write("one.ini", bytes);
      folder.Write("all.ini", bytes);
      CDPXScriptFile one;
      CDPXScriptFile all;
      ASSERT_TRUE(one.Open(folder.Wide("one.ini")));
      ASSERT_TRUE(all.Open(folder.Wide("all.ini")));
      one.SetAutoSave(FALSE);
      BOOL refused = FALSE;
      for (const auto& [key, value] : pairs) {
        if (one.SetString(key, value, FALSE, section)) continue;
        refused = TRUE;
        if (stop) break;
      }
      ASSERT_TRUE(one.Save());
      EXPECT_EQ(all.SetStrings(pairs, FALSE, section, stop), !(stop && refused)) << what << ", stop " << stop;
      EXPECT_EQ(folder.Read("all.ini"), folder.Read("one.ini")) << what << ", stop " << stop;
    }
  };
  // "a" reaches both [A] and [a], " B " is trimmed, "New" has to be appended, and null means the
  // keys before the first header.
  for (LPCWSTR section : {u"a", u" B ", u"New", static_cast<LPCWSTR>(nullptr)}) {
    bothWays(kMark + Join(start, "\r\n"), fixed, section, "section " + (section ? CString(section).ToUtf8() : "(none)"));
  }

  // Random files and pairs built from the characters that matter to the format.
  const std::vector<std::string> pieces = {"[", "]", "=", ";", "\"", " ", "\r\n", "k", "K", "v", "S", "s", "[S]", "k = v", "K=w"};
  const std::vector<std::u16string> words = {u"k", u"K", u" k ", u"a=b", u"[x", u";c", u"v", u"", u"S", u"s", u"\u00e4"};
  Random next(4242);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (size_t n = next(30); n > 0; --n) bytes += pieces[next(pieces.size())];
    Pairs pairs;
    for (size_t n = next(8); n > 0; --n) {
      pairs.emplace_back(CString(words[next(words.size())] + words[next(words.size())]), CString(words[next(words.size())]));
    }
    const CString section(words[next(words.size())]);
    bothWays(bytes, pairs, section, "round " + std::to_string(round) + ", file " + Printable(bytes));
  }
}

// A profile from outside cannot make loading take memory without end: a file longer than the limit
// set is not loaded, and says why.
TEST(CDPXScriptFile, LoadingStopsAtTheMostBytesSet) {
  // 3 mark bytes + 5 + 4 + 1000 + 2 = 1014 bytes, the limit in the cases that set one.
  const std::string atLimit = kMark + "[S]\r\nk = " + std::string(1000, 'v') + "\r\n";
  const struct {
    const char* what;
    std::string bytes;
    ULONGLONG most;
    bool loads;
  } cases[] = {
      {"no limit", atLimit + std::string(5000, 'x'), 0, true},
      {"at the limit", atLimit, atLimit.size(), true},
      {"one byte past it", atLimit + "x", atLimit.size(), false},
      {"one long line past it", std::string(100000, 'x'), atLimit.size(), false},
      {"in UTF-16", "\xFF\xFE" + std::string(4000, 'x'), atLimit.size(), false},
  };
  for (const auto& c : cases) {
    TestFolder folder;
    folder.Write("p.ini", c.bytes);
    CDPXScriptFile file;
    file.SetMostBytes(c.most);
    // A refused file does not load, and IsTooLarge tells that it was the size that stopped it.
    EXPECT_EQ(file.Open(folder.Wide("p.ini")), c.loads) << c.what;
    EXPECT_EQ(file.IsTooLarge(), !c.loads) << c.what;
    CString value;
    // A key is found only when the file loaded and holds one.
    EXPECT_EQ(file.GetString(u"k", value, FALSE, u"S"), c.loads && c.bytes.find("k = ") != std::string::npos) << c.what;
  }
}
