// The device and event lists: look-ups, the maker's brand and the order of events.
#include "devices/sti/CQVSTIDeviceItem.h"
#include "devices/sti/CQVSTIEventItem.h"

#include <gtest/gtest.h>

#include <string>

TEST(STIDeviceItemList, ItemsAreFoundByIndexAndByNameWithoutRegardToCase) {
  CQVSTIDeviceItemList list;
  // Add returns the new item's position, first 0 and then 1.
  EXPECT_EQ(list.Add(u"test:0", u"Noname", u"frontend-tester", u"test:0", u"Noname frontend-tester"), 0);
  EXPECT_EQ(list.Add(u"epson2:net:10.0.0.5", u"Epson", u"GT-S85", u"net", u"Empfang"), 1);
  CString name, vendor, description, port, local;
  ASSERT_TRUE(list.Get(1, name, vendor, description, port, local));
  EXPECT_EQ((name + u"|" + vendor + u"|" + description + u"|" + port + u"|" + local).ToUtf8(),
            "epson2:net:10.0.0.5|Epson|GT-S85|net|Empfang");
  // Index 2 is one past the end and -1 lies before the start, so both calls fail.
  EXPECT_FALSE(list.Get(2, name, vendor, description, port, local));
  EXPECT_FALSE(list.Get(-1, name, vendor, description, port, local));
  // The texts still hold item 1 from the successful Get above, which shows that the failed calls
  // wrote nothing.
  EXPECT_EQ(name.ToUtf8(), "epson2:net:10.0.0.5") << "a failed Get leaves the texts alone";
  // An upper-case look-up finds the lower-case internal name.
  EXPECT_EQ(list.FindByDeviceName(u"EPSON2:NET:10.0.0.5"), 1);
  EXPECT_EQ(list.FindByDeviceName(u"test:1"), -1);
}

TEST(STIDeviceItemList, TheMakersScannerIsFoundInAnyOfItsThreeDescriptions) {
  struct Device {
    const char16_t* vendor;
    const char16_t* description;
    const char16_t* local;
  };
  struct Case {
    const char* what;
    std::vector<Device> devices;
    int index;
  };
  // Each case gets a fresh list, and index is the expected answer. In "the first of two", both
  // devices carry the brand, the first only in its local name, so list order decides rather than
  // the field and the answer is 0.
  const Case cases[] = {
      {"no device", {}, -1},
      {"no device of the brand", {{u"Epson", u"GT-S85", u"Empfang"}}, -1},
      {"the vendor", {{u"Epson", u"GT-S85", u""}, {u"QUELM AG", u"QS 40", u""}}, 1},
      {"the device description", {{u"Generic", u"Quelmscan 200", u""}}, 0},
      {"only the local name, in capitals", {{u"Noname", u"frontend-tester", u"Scanner (QUELM)"}}, 0},
      {"the first of two", {{u"x", u"y", u"quelm 1"}, {u"Quelm", u"QS 40", u""}}, 0},
  };
  for (const Case& c : cases) {
    CQVSTIDeviceItemList list;
    // Every device gets the same internal name and port, since FindFirstQuelmScanner never looks
    // at either.
    for (const Device& d : c.devices) list.Add(u"dev", d.vendor, d.description, u"port", d.local);
    EXPECT_EQ(list.FindFirstQuelmScanner(), c.index) << c.what;
  }
}

TEST(STIEventItemList, EventsAreFoundByEachColumnWithoutRegardToCase) {
  CQVSTIEventItemList list;
  EXPECT_EQ(list.Add(u"0000", u"Scan", u"{A6C5A715-8C6E-11D2-977A-0000F87A926F}"), 0);
  EXPECT_EQ(list.Add(u"0001", u"Copy", u"{b441f425-8c6e-11d2-977a-0000f87a926f}"), 1);
  EXPECT_EQ(list.FindByKey(u"0001"), 1);
  EXPECT_EQ(list.FindByName(u"SCAN"), 0);
  EXPECT_EQ(list.FindByGUID(u"{B441F425-8C6E-11D2-977A-0000F87A926F}"), 1);
  EXPECT_EQ(list.FindByName(u"Fax"), -1);
  CString key, name, guid;
  ASSERT_TRUE(list.Get(1, key, name, guid));
  EXPECT_EQ((key + u"|" + name).ToUtf8(), "0001|Copy");
  EXPECT_FALSE(list.Get(2, key, name, guid));
}

TEST(STIEventItemList, EventsSortByNameCapitalsFirstAndMissingItemsFirst) {
  CQVSTIEventItemList list;
  // Five names, added in an order the sort must change.
  for (const char16_t* name : {u"scan", u"Scan", u"Copy", u"copy", u"Fax"}) list.Add(u"k", name, u"g");
  list.Sort(1, FALSE);
  std::string order;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString key, name, guid;
    list.Get(i, key, name, guid);
    order += name.ToUtf8() + " ";
  }
  // Capitals come before small letters, so "Fax" precedes "copy", and the same word in different
  // case takes two separate places.
  EXPECT_EQ(order, "Copy Fax Scan copy scan ");

  CObject* item = list.GetAtIndex(0);
  // An item sorts after null and null before an item, while like compared with like is equal.
  EXPECT_EQ(list.CompareObject(item, nullptr), 1);
  EXPECT_EQ(list.CompareObject(nullptr, item), -1);
  EXPECT_EQ(list.CompareObject(nullptr, nullptr), 0);
  EXPECT_EQ(list.CompareObject(item, item), 0);
}
