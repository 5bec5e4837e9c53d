/*
 * Exercises the index-file format by round trip and against hand-written bytes: Fill loads a
 * CQVBDEIndexItemList, CQVBDEIndexFormat::Save writes it into a TestFolder, and then either the
 * raw bytes are compared or Load reads them into a second list that ExpectItem checks entry by
 * entry. The expected bytes pin down the layout: a UTF-8 byte-order mark, then for each item a
 * bracketed name, Source and Accuracy keys, each line of the value in quotes, and a blank line.
 * Other cases cover reads of foreign files, a failed save that must leave the old file, and the
 * case-insensitive lookup of the item list.
 */
#include "batchstore/CQVBDEIndexFormat.h"
#include "batchstore/CQVBDEIndexItem.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

// One expected entry; source and accuracy are the raw integers passed to SetIndex and compared
// after GetIndex.
struct Item {
  const char16_t* name;
  const char16_t* value;
  int source, accuracy;
};

// Clears the list first, so a list reused within a test holds only the given items, in the given
// order, which the indexes used by ExpectItem rely on.
void Fill(CQVBDEIndexItemList& list, std::initializer_list<Item> items) {
  list.DeleteAllIndexValues();
  for (const Item& item : items) list.SetIndex(item.name, item.value, item.source, item.accuracy);
}

// The outputs start at -1, so a GetIndex that succeeds without writing them fails the comparison;
// the ASSERT returns from this helper only, and the calling test goes on.
void ExpectItem(CQVBDEIndexItemList& list, int index, const Item& item) {
  CString name, value;
  int source = -1, accuracy = -1;
  ASSERT_TRUE(list.GetIndex(index, name, value, source, accuracy)) << index;
  EXPECT_EQ(name, item.name) << index;
  EXPECT_EQ(value, item.value) << CString(item.name);
  EXPECT_EQ(source, item.source) << CString(item.name);
  EXPECT_EQ(accuracy, item.accuracy) << CString(item.name);
}

}  // namespace

TEST(CQVBDEIndexFormat, WritesTheDocumentedBlocks) {
  TestFolder folder;
  CQVBDEIndexItemList list;
  // These items trace the mapping: source 2 is written as OCR, 1 as System and 7 as an empty word;
  // accuracy -5 becomes 0 and 20000 becomes 10000; "x\r\n" ends in a line break, so its value is
  // two quoted lines, "x" and an empty one.
  Fill(list, { { u"Invoice", u"A\r\nB", 2, 8500 }, { u"Empty", u"", 1, -5 }, { u"Odd", u"x\r\n", 7, 20000 } });
  ASSERT_TRUE(CQVBDEIndexFormat::Save(folder.Wide("a.index"), list));
  EXPECT_EQ(folder.Read("a.index"),
            "\xEF\xBB\xBF"
            "[Invoice]\r\nSource = OCR\r\nAccuracy = 8500\r\n\"A\"\r\n\"B\"\r\n\r\n"
            "[Empty]\r\nSource = System\r\nAccuracy = 0\r\n\"\"\r\n\r\n"
            "[Odd]\r\nSource = \r\nAccuracy = 10000\r\n\"x\"\r\n\"\"\r\n\r\n");
}

TEST(CQVBDEIndexFormat, WhatIsSavedLoadsBackExactly) {
  TestFolder folder;
  CQVBDEIndexItemList list, read;
  // The values and names hold what looks like format syntax (quotes, '=', ';', brackets, blanks
  // around text, non-ASCII, a name of one blank); each must come back unchanged and in the order
  // saved.
  std::initializer_list<Item> items = {
    { u"Invoice", u"A\r\nB", 2, 8500 },   { u"Empty", u"", 1, 0 },
    { u"Trailing", u"x\r\n", 3, 10000 },  { u"Quotes", u"say \"hi\" = ; [x]", 0, 9999 },
    { u"Blanks", u"  padded  ", 0, 1 },   { u"Umlaut \u00e4", u"\u00fc\u20ac", 1, 5000 },
    { u" Padded ", u"p", 2, 700 },        { u" ", u"blank", 3, 1 },
  };
  Fill(list, items);
  ASSERT_TRUE(CQVBDEIndexFormat::Save(folder.Wide("a.index"), list));
  ASSERT_TRUE(CQVBDEIndexFormat::Load(folder.Wide("a.index"), read));
  ASSERT_EQ(read.GetCount(), static_cast<int>(items.size()));
  int i = 0;
  for (const Item& item : items) ExpectItem(read, i++, item);
}

// A lone CR or LF in a value used to be written inside its line and lost on reading; it is now a
// line break of the value, which reads back as CR LF.
TEST(CQVBDEIndexFormat, LoneLineBreaksInValuesSurviveAsLineBreaks) {
  TestFolder folder;
  CQVBDEIndexItemList list, read;
  // Each lone \n or \r becomes a line break when saved; reading joins lines with CR LF, so every
  // break comes back as \r\n, and the CR LF pair still counts as one break.
  Fill(list, { { u"A", u"one\ntwo\rthree\r\n\nfive", 0, 10000 } });
  ASSERT_TRUE(CQVBDEIndexFormat::Save(folder.Wide("a.index"), list));
  ASSERT_TRUE(CQVBDEIndexFormat::Load(folder.Wide("a.index"), read));
  ExpectItem(read, 0, { u"A", u"one\r\ntwo\r\nthree\r\n\r\nfive", 0, 10000 });
  // The lambda refills the same list with a name holding a line break; Save must refuse it,
  // because the name is written as the section's header line.
  EXPECT_FALSE(CQVBDEIndexFormat::Save(folder.Wide("b.index"), *[&] {
    Fill(list, { { u"Bad\r\nName", u"", 0, 0 } });
    return &list;
  }())) << "a name with a line break would read back as two sections";
}

TEST(CQVBDEIndexFormat, FilesOfOtherEditorsReadAsTheFormatSays) {
  TestFolder folder;
  // Each case gives raw bytes, whether Load should succeed, and the items expected in order; its
  // text states the rule being tested.
  struct Case {
    const char* what;
    std::string bytes;
    BOOL ok;
    std::vector<Item> items;
  } cases[] = {
    { "LF line ends, no byte-order mark, keys in other letters, a key it does not know",
      "[Name]\nsource = barcode\nACCURACY = 12000\nChecked = yes\n\"a\"\n\"b\"\n", TRUE, { { u"Name", u"a\r\nb", 3, 10000 } } },
    { "accuracy 9999 stays, an unknown source is Manual, no value lines is an empty value",
      "[A]\r\nSource = Scanner\r\nAccuracy = 9999\r\n[B]\r\n", TRUE, { { u"A", u"", 0, 9999 }, { u"B", u"", 0, 10000 } } },
    { "a first line without its closing quote is skipped but counts as first",
      "[A]\r\n\"broken\r\n\"x\"\r\n\"y\"\r\n", TRUE, { { u"A", u"\r\nx\r\ny", 0, 10000 } } },
    { "a single quote is an empty line; a repeated section counts once",
      "[A]\r\n\"\r\n\"z\"\r\n[a]\r\n\"w\"\r\n", TRUE, { { u"A", u"\r\nz\r\nw", 0, 10000 } } },
    { "a CR alone inside a line is a line break of the value, as saving writes it",
      "[A]\r\n\"x\ry\"\r\n\"\r\"\n", TRUE, { { u"A", u"x\r\ny\r\n\r\n", 0, 10000 } } },
    { "a name with blanks around it is its own section, not the lines before the first header",
      "\"lead\"\r\nSource = OCR\r\n[ A ]\r\n\"x\"\r\n[ ]\r\nAccuracy = 5\r\n", TRUE,
      { { u" A ", u"x", 0, 10000 }, { u" ", u"", 0, 5 } } },
    { "an accuracy that is no number fails the whole load", "[A]\r\nAccuracy = x\r\n\"v\"\r\n", FALSE, {} },
  };
  // The same file name is rewritten for each case, and a fresh list keeps items from earlier cases
  // out; a load expected to fail has its list left unchecked.
  for (const Case& c : cases) {
    folder.Write("f.index", c.bytes);
    CQVBDEIndexItemList read;
    EXPECT_EQ(CQVBDEIndexFormat::Load(folder.Wide("f.index"), read), c.ok) << c.what;
    if (!c.ok) continue;
    ASSERT_EQ(read.GetCount(), static_cast<int>(c.items.size())) << c.what;
    for (size_t i = 0; i < c.items.size(); ++i) ExpectItem(read, static_cast<int>(i), c.items[i]);
  }
  CQVBDEIndexItemList read;
  EXPECT_FALSE(CQVBDEIndexFormat::Load(folder.Wide("missing.index"), read));
}

TEST(CQVBDEIndexFormat, AFailedSaveKeepsTheFileThatWasThere) {
  TestFolder folder;
  folder.Write("a.index", "old");
  CQVBDEIndexItemList list;
  Fill(list, { { u"A", u"x", 0, 0 } });
  {
    // A 10-byte cap is smaller than the mark plus the one section, so Save fails partway; the
    // scope ends the cap before the old contents are read back.
    FileSizeLimit limit(10);
    EXPECT_FALSE(CQVBDEIndexFormat::Save(folder.Wide("a.index"), list));
  }
  EXPECT_EQ(folder.Read("a.index"), "old");
}

TEST(CQVBDEIndexItemList, NamesAreFoundWithoutRegardToCase) {
  CQVBDEIndexItemList list;
  list.SetIndex(u"Number", u"1", 0, 10000);
  // A second SetIndex under the same name in other letters replaces value, source and accuracy but
  // keeps the first spelling, so the count stays 1.
  list.SetIndex(u"NUMBER", u"2", 2, 50);
  EXPECT_EQ(list.GetCount(), 1);
  ExpectItem(list, 0, { u"Number", u"2", 2, 50 });
  EXPECT_EQ(list.FindItem(u"number"), 0);
  EXPECT_EQ(list.FindItem(u"other"), -1);
  EXPECT_EQ(list.GetItem(1), nullptr);
  // ResetIndexValue empties the value and sets source 0 and accuracy 10000, the same values a
  // loaded section without those keys gets.
  list.GetItem(0)->ResetIndexValue();
  ExpectItem(list, 0, { u"Number", u"", 0, 10000 });
  list.DeleteIndexValue(u"NUMBER");
  EXPECT_EQ(list.GetCount(), 0);
}
