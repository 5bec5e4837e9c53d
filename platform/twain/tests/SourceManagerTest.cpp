// The source manager as a caller meets it: loaded by path, driven through DSM_Entry only, with
// SANE's test backend behind it. Pages are checked against what scanimage gives for the same
// device settings.
#include "SaneTestDevice.h"
#include "TwainSession.h"

#include "platform/core/CString.h"
#include "platform/core/globalmem.h"
#include "platform/core/module.h"
#include "platform/gdi/gditypes.h"
#include "platform/twain/SettingsBlock.h"
#include "platform/twain/twain.h"

#include <gtest/gtest.h>
#include <sane/sane.h>
#include <tiffio.h>
#include <zlib.h>

#include <functional>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The configuration gives SANE's test backend two devices, test:0 and test:1, so the first is the
// default while nothing has been picked, and a name past them such as test:7 matches no device.
TEST(SourceManager, NamesSaneDevicesAsSourcesAndOpensThemByProductName) {
  SaneTestDevice device;
  TwainSession session;
  ASSERT_TRUE(session.Opened());
  TW_IDENTITY def {};
  ASSERT_EQ(session.Manager(DAT_IDENTITY, MSG_GETDEFAULT, &def), TWRC_SUCCESS);
  EXPECT_STREQ(def.ProductName, "test:0");
  // Manufacturer is copied from the SANE device's vendor, and ProductName from its SANE name.
  EXPECT_STREQ(def.Manufacturer, "Noname");

  EXPECT_EQ(session.OpenSource("test:7"), TWRC_FAILURE);
  // The device list itself was read without trouble, so the failure is only that no device has
  // that name.
  EXPECT_EQ(session.ManagerCondition(), TWCC_NODS);
  ASSERT_EQ(session.OpenSource("test:1"), TWRC_SUCCESS);
  // One source at a time.
  TW_IDENTITY second {};
  // The manager refuses a second MSG_OPENDS from the same application before it looks up any
  // device, whatever the identity names.
  EXPECT_EQ(session.Manager(DAT_IDENTITY, MSG_OPENDS, &second), TWRC_FAILURE);
  EXPECT_EQ(session.ManagerCondition(), TWCC_MAXCONNECTIONS);
  // The manager cannot close while its source is open.
  EXPECT_EQ(session.Manager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE);
}

// Each application that opens the manager has a session of its own, with a source of its own; a
// device is open in one session at a time.
TEST(SourceManager, ApplicationsHaveSessionsOfTheirOwn) {
  SaneTestDevice device;
  TwainSession first;
  TwainSession second;
  ASSERT_TRUE(first.Opened());
  ASSERT_TRUE(second.Opened());
  ASSERT_EQ(first.OpenSource("test:0"), TWRC_SUCCESS);
  // test:0 is open in the first session, so sane_open answers busy for the second, and the manager
  // reports a device that could not be opened as TWCC_CHECKDEVICEONLINE.
  EXPECT_EQ(second.OpenSource("test:0"), TWRC_FAILURE);
  EXPECT_EQ(second.ManagerCondition(), TWCC_CHECKDEVICEONLINE);
  ASSERT_EQ(second.OpenSource("test:1"), TWRC_SUCCESS);
  // Source Ids come from the manager's one counter, which also gives out application Ids, so the
  // two sources get different Ids.
  EXPECT_NE(first.SourceIdentity().Id, second.SourceIdentity().Id);
  // Both sources are enabled before either page is read, so each session's event must reach its
  // own caller while the other source is enabled too.
  for (TwainSession* session : {&first, &second}) {
    session->SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
    ASSERT_EQ(session->Enable(), TWRC_SUCCESS);
  }
  for (TwainSession* session : {&first, &second}) {
    // Each application's events wake only the window or thread kept for that application.
    ASSERT_EQ(session->AwaitEvent(), MSG_XFERREADY);
    TW_IMAGEINFO info {};
    TW_UINT16 last = 0;
    EXPECT_FALSE(session->MemoryPage(1 << 16, info, last).empty());
    EXPECT_EQ(last, TWRC_XFERDONE);
  }
}

// The manager's text for a failure is SANE's own where SANE said why (a device open elsewhere is
// busy), and there is none for a source that is not there.
TEST(SourceManager, ASourceThatDoesNotOpenHasSanesStatusText) {
  SaneTestDevice device;
  TwainSession first;
  TwainSession second;
  ASSERT_TRUE(first.Opened());
  ASSERT_TRUE(second.Opened());
  // Reads the manager's UTF-8 status text through the second session. The text comes in a global
  // handle holding it and its NUL, which the caller unlocks and frees; when there is no text, Size
  // is 0 and no handle is given.
  auto text = [&](TW_UINT16 condition) {
    TW_STATUSUTF8 status {};
    // The condition is filled in as a caller would fill it, though the manager answers the text of
    // its last failure whatever code is given here.
    status.Status.ConditionCode = condition;
    EXPECT_EQ(second.Manager(DAT_STATUSUTF8, MSG_GET, &status), TWRC_SUCCESS);
    std::string words;
    if (status.UTF8string) {
      const auto* bytes = static_cast<const char*>(GlobalLock(status.UTF8string));
      // Size counts the terminating NUL: 12 for a text of 11 letters.
      EXPECT_EQ(status.Size, std::strlen(bytes) + 1);
      words = bytes;
      GlobalUnlock(status.UTF8string);
      GlobalFree(status.UTF8string);
    } else {
      EXPECT_EQ(status.Size, 0u);
    }
    return words;
  };
  ASSERT_EQ(first.OpenSource("test:0"), TWRC_SUCCESS);
  EXPECT_EQ(second.OpenSource("test:0"), TWRC_FAILURE);
  const TW_UINT16 busy = second.ManagerCondition();
  EXPECT_EQ(busy, TWCC_CHECKDEVICEONLINE);
  // The text is sane_strstatus of the status sane_open gave, here SANE_STATUS_DEVICE_BUSY.
  EXPECT_EQ(text(busy), sane_strstatus(SANE_STATUS_DEVICE_BUSY));
  // For test:7, SANE listed its devices with SANE_STATUS_GOOD, so the failure keeps no text.
  EXPECT_EQ(second.OpenSource("test:7"), TWRC_FAILURE);
  EXPECT_EQ(text(second.ManagerCondition()), "") << "no device of that name: SANE said nothing";
}

TEST(SourceManager, AnEmptyFeederAsksToBeClosedAndSaysWhy) {
  SaneTestDevice device({"scan-source \"Automatic Document Feeder\""});
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  // The device's feeder holds ten sheets; taken as ten pages asked for, the next enable finds it
  // empty.
  session.SetCap(CAP_XFERCOUNT, TWTY_INT16, 10);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  ASSERT_EQ(session.AwaitEvent(), MSG_XFERREADY);
  int pages = 0;
  // EndTransfer writes back the count of transfers still pending. The loop ends when that count
  // reaches 0; the bound of 20 stops a source whose count never falls to 0.
  for (TW_UINT16 count = 1; count != 0 && pages < 20; ++pages) {
    TW_IMAGEINFO info {};
    TW_UINT16 last = 0;
    session.MemoryPage(1 << 16, info, last);
    ASSERT_EQ(session.EndTransfer(count), TWRC_SUCCESS);
  }
  EXPECT_EQ(pages, 10);
  // After the last sheet the source asks to be closed rather than offering another page.
  EXPECT_EQ(session.NextEvent(), MSG_CLOSEDSREQ);
  ASSERT_EQ(session.Disable(), TWRC_SUCCESS);
  // Enabling again finds the feeder empty, so the source asks at once to be closed, and its
  // condition code gives the reason.
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  EXPECT_EQ(session.AwaitEvent(), MSG_CLOSEDSREQ);
  EXPECT_EQ(session.SourceCondition(), TWCC_NOMEDIA);
}

TEST(SourceManager, AnswersOnlyTheCapabilitiesItOffersAndOnlyBeforeEnable) {
  SaneTestDevice device;
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  // The source's condition is read after each set, so every case sees only its own outcome. 0xFFFF
  // is -1 in the TW_INT16 container, which TWAIN takes as a transfer count of as many pages as the
  // source has.
  const struct {
    const char* what;
    TW_UINT16 cap, type;
    TW_UINT32 value;
    TW_UINT16 rc, condition;
  } cases[] = {
      {"memory mechanism", ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY, TWRC_SUCCESS, TWCC_SUCCESS},
      {"unknown mechanism", ICAP_XFERMECH, TWTY_UINT16, 7, TWRC_FAILURE, TWCC_BADVALUE},
      {"inches", ICAP_UNITS, TWTY_UINT16, TWUN_INCHES, TWRC_SUCCESS, TWCC_SUCCESS},
      {"centimetres", ICAP_UNITS, TWTY_UINT16, 1, TWRC_FAILURE, TWCC_BADVALUE},
      {"no compression", ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE, TWRC_SUCCESS, TWCC_SUCCESS},
      {"transfer count", CAP_XFERCOUNT, TWTY_INT16, 0xFFFF, TWRC_SUCCESS, TWCC_SUCCESS},
      {"a capability not offered", 0x801E, TWTY_UINT16, 1, TWRC_FAILURE, TWCC_BADCAP},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session.SetCap(c.cap, c.type, c.value), c.rc) << c.what;
    EXPECT_EQ(session.SourceCondition(), c.condition) << c.what;
  }
  // The current value comes back as a one-value container in a global handle that the caller locks
  // and frees.
  TW_CAPABILITY current {ICAP_XFERMECH, 0, nullptr};
  ASSERT_EQ(session.Source(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &current), TWRC_SUCCESS);
  EXPECT_EQ(current.ConType, TWON_ONEVALUE);
  const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(current.hContainer));
  EXPECT_EQ(one->Item, static_cast<TW_UINT32>(TWSX_MEMORY));
  GlobalUnlock(current.hContainer);
  GlobalFree(current.hContainer);

  // Once the source is enabled, capabilities may no longer be set, and it reports the attempt as a
  // sequence error.
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  EXPECT_EQ(session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE), TWRC_FAILURE);
  EXPECT_EQ(session.SourceCondition(), TWCC_CAPSEQERROR);
}

// Rows handed out in strips join to exactly the page scanimage gives, whatever the strip size.
TEST(SourceManager, MemoryTransferGivesTheScannedPageInWholeRows) {
  // A strip of 3 * 19 + 2 = 59 bytes holds three 19-byte grey rows with two bytes to spare. A
  // strip of 1000 bytes is not a multiple of a 57-byte colour row. A strip of 1 << 16 bytes takes
  // the whole bitonal page of 19 rows of 3 bytes in one go.
  const struct {
    const char* what;
    std::vector<std::string> settings;
    TW_INT16 pixelType, bitsPerPixel;
    TW_UINT32 strip;
  } cases[] = {
      {"grey, strips of three rows", {"mode Gray", "depth 8", "test-picture \"Color pattern\""}, TWPT_GRAY, 8, 3 * 19 + 2},
      {"colour, odd strip", {"mode Color", "depth 8", "test-picture \"Color pattern\""}, TWPT_RGB, 24, 1000},
      {"bitonal, one strip", {"mode Gray", "depth 1", "test-picture \"Grid\""}, TWPT_BW, 1, 1 << 16},
  };
  for (const auto& c : cases) {
    SaneTestDevice device(c.settings);
    const std::vector<unsigned char> reference = device.ReferenceScan();
    ASSERT_FALSE(reference.empty()) << c.what;
    TwainSession session;
    ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS) << c.what;
    ASSERT_EQ(session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
    ASSERT_EQ(session.AwaitEvent(), MSG_XFERREADY) << c.what;
    TW_IMAGEINFO info {};
    TW_UINT16 last = 0;
    // MemoryPage joins the strips that the source hands out; `last` keeps the return code of the
    // final one, TWRC_XFERDONE once the page is complete.
    const std::vector<unsigned char> page = session.MemoryPage(c.strip, info, last);
    EXPECT_EQ(last, TWRC_XFERDONE) << c.what;
    EXPECT_EQ(info.PixelType, c.pixelType) << c.what;
    EXPECT_EQ(info.BitsPerPixel, c.bitsPerPixel) << c.what;
    EXPECT_EQ(info.ImageLength, 19) << c.what;  // 10 mm at 50 dpi
    EXPECT_EQ(info.XResolution.Whole, 50) << c.what;
    // Matching the bytes also checks the row order, top-down as in scanimage's PNM, and that the
    // padding bits of bitonal rows are cleared as ReferenceScan clears them.
    EXPECT_TRUE(page == reference) << c.what << ": " << page.size() << " bytes against " << reference.size();
    // The flatbed gives one page per enable, then asks to be closed.
    TW_UINT16 count = 1;
    EXPECT_EQ(session.EndTransfer(count), TWRC_SUCCESS);
    EXPECT_EQ(count, 0) << c.what;
    EXPECT_EQ(session.NextEvent(), MSG_CLOSEDSREQ) << c.what;
  }
}

TEST(SourceManager, StripSmallerThanOneRowIsRefused) {
  SaneTestDevice device({"mode Color"});
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  TW_IMAGEINFO info {};
  TW_UINT16 last = 0;
  EXPECT_TRUE(session.MemoryPage(56, info, last).empty());  // a colour row is 57 bytes
  // The transfer fails outright rather than handing out part of a row, and the source's condition
  // names the strip size as the bad value.
  EXPECT_EQ(last, TWRC_FAILURE);
  EXPECT_EQ(session.SourceCondition(), TWCC_BADVALUE);
}

// A 1-bit page keeps SANE's 1 = black through a colour table that says so.
TEST(SourceManager, NativeTransferGivesABottomUpDibWithMatchingColourTable) {
  SaneTestDevice device({"mode Gray", "depth 1", "test-picture \"Solid black\""});
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  ASSERT_EQ(session.AwaitEvent(), MSG_XFERREADY);
  TW_HANDLE dib {};
  // A native transfer answers a global handle holding a DIB: the header, then the colour table,
  // then the rows. The caller unlocks and frees it.
  ASSERT_EQ(session.Source(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(dib));
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  // 19 by 19 pixels is 10 mm at 50 dpi. A positive height marks the DIB as bottom-up.
  EXPECT_EQ(header.biWidth, 19);
  EXPECT_EQ(header.biHeight, 19);
  EXPECT_EQ(header.biBitCount, 1);
  ASSERT_EQ(GlobalSize(dib), sizeof header + 2 * 4 + 19 * 4u);  // rows of 3 bytes padded to 4
  // With 1 bit per pixel the table has two four-byte entries, so the bits start eight bytes after
  // the header.
  const unsigned char* table = bytes + sizeof header;
  const unsigned char* bits = table + 8;
  // The first stored pixel is the top bit of the first byte, and its value indexes the table. On a
  // solid black page, this bottom row is as black as any.
  const int index = bits[0] >> 7;
  // An RGBQUAD entry starts with its blue byte, which is 0 for black.
  EXPECT_EQ(table[4 * index], 0) << "first pixel is black";
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST(SourceManager, FileTransferWritesTheFormatAskedFor) {
  SaneTestDevice device({"mode Color", "test-picture \"Color pattern\""});
  const std::vector<unsigned char> reference = device.ReferenceScan();
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE);
  // The file is written into the test's configuration folder, which is removed when the process
  // ends.
  const std::string path = device.Folder() + "/page.tif";
  TW_SETUPFILEXFER setup {};
  std::strcpy(setup.FileName, path.c_str());
  setup.Format = 4;  // a format not offered
  EXPECT_EQ(session.Source(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_FAILURE);
  setup.Format = TWFF_TIFF;
  ASSERT_EQ(session.Source(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  // The file transfer fails when it is given null data; with any other pointer it writes the file
  // that was set up and answers TWRC_XFERDONE.
  ASSERT_EQ(session.Source(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
  TW_UINT32 dummy = 0;
  ASSERT_EQ(session.Source(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &dummy), TWRC_XFERDONE);

  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
  // The TIFF is read one scanline at a time for the page's 19 rows and joined into the same
  // top-down bytes that scanimage's PNM holds.
  for (uint32_t y = 0; y < 19; ++y) {
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), y, 0), 1);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  TIFFClose(tiff);
  EXPECT_TRUE(pixels == reference);
}

TEST(SourceManager, FeederGivesPagesUntilTheCountOrAStop) {
  const struct {
    const char* what;
    TW_INT16 count;
    bool stopAfterFirst;
    int pages;
  } cases[] = {
      {"three pages asked for", 3, false, 3},
      {"as many as there are", -1, false, 10},  // the test feeder holds ten sheets
      {"stopped on the first page", -1, true, 1},
  };
  for (const auto& c : cases) {
    SaneTestDevice device;
    TwainSession session;
    ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
    ASSERT_EQ(session.SetCap(0x1002 /* CAP_FEEDERENABLED */, TWTY_BOOL, 1), TWRC_SUCCESS);
    // The count goes in as the bits of a TW_INT16, so -1 arrives as 0xFFFF: as many pages as the
    // feeder holds.
    session.SetCap(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(c.count));
    session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
    ASSERT_EQ(session.AwaitEvent(), MSG_XFERREADY) << c.what;
    int pages = 0;
    // Pages are counted until EndTransfer reports none pending; the bound of 20 ends a loop that
    // never reaches 0.
    for (TW_UINT16 count = 1; count != 0 && pages < 20;) {
      // The stop is asked for before the first page is read. That page still completes, the count
      // then falls to 0, and exactly one page is taken.
      if (c.stopAfterFirst) {
        EXPECT_EQ(session.Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_STOPFEEDER, nullptr), TWRC_SUCCESS);
      }
      TW_IMAGEINFO info {};
      TW_UINT16 last = 0;
      EXPECT_FALSE(session.MemoryPage(1 << 16, info, last).empty()) << c.what;
      ++pages;
      ASSERT_EQ(session.EndTransfer(count), TWRC_SUCCESS);
    }
    EXPECT_EQ(pages, c.pages) << c.what;
  }
}

TEST(SourceManager, DeviceFailuresBecomeFailedTransfersWithAConditionCode) {
  // The test backend's reads answer SANE_STATUS_JAMMED, which the source turns into TWCC_PAPERJAM.
  SaneTestDevice device({"read-status-code \"SANE_STATUS_JAMMED\""});
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  ASSERT_EQ(session.AwaitEvent(), MSG_XFERREADY);
  TW_IMAGEINFO info {};
  TW_UINT16 last = 0;
  // The jam shows on the first strip: no bytes come back and the transfer fails.
  EXPECT_TRUE(session.MemoryPage(1 << 16, info, last).empty());
  EXPECT_EQ(last, TWRC_FAILURE);
  EXPECT_EQ(session.SourceCondition(), TWCC_PAPERJAM);
}

TEST(SourceManager, PageOfUnknownHeightIsNotOffered) {
  // A hand scanner's page has no length known before the scan, so the source offers no transfer;
  // it asks to be closed and has no further event after that.
  SaneTestDevice device({"hand-scanner true"});
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  EXPECT_EQ(session.AwaitEvent(), MSG_CLOSEDSREQ);
  EXPECT_EQ(session.NextEvent(), MSG_NULL);
}

// What one session's settings block gives another: the same settings, and so the same pages.
TEST(SourceManager, SettingsBlockCarriesTheSettingsToAnotherSession) {
  std::vector<unsigned char> reference, block;
  {
    // These objects live in a scope of their own, so the first session is closed and the first
    // configuration is undone before the plain one is written into the same folder.
    SaneTestDevice colour({"mode Color", "resolution 75", "br_x 6.0", "test-picture \"Color pattern\""});
    reference = colour.ReferenceScan();
    TwainSession session;
    ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
    block = session.GetSettings();
  }
  ASSERT_FALSE(reference.empty());
  ASSERT_FALSE(block.empty());
  SaneTestDevice device({"test-picture \"Color pattern\""});
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  // The plain device's settings differ from the block's, so the block is not already in force.
  EXPECT_NE(session.GetSettings(), block);
  ASSERT_EQ(session.SetSettings(block), TWRC_SUCCESS);
  // The same bytes come back, so nothing in the block was dropped or changed when it was applied.
  EXPECT_EQ(session.GetSettings(), block);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  // Settings belong to an idle source.
  EXPECT_EQ(session.SetSettings(block), TWRC_FAILURE);
  EXPECT_EQ(session.SourceCondition(), TWCC_SEQERROR);
  ASSERT_EQ(session.AwaitEvent(), MSG_XFERREADY);
  TW_IMAGEINFO info {};
  TW_UINT16 last = 0;
  const std::vector<unsigned char> page = session.MemoryPage(1 << 16, info, last);
  // 75 dpi and RGB come from the block alone; the second configuration sets only the picture.
  EXPECT_EQ(info.XResolution.Whole, 75);
  EXPECT_EQ(info.PixelType, TWPT_RGB);
  EXPECT_TRUE(page == reference) << page.size() << " bytes against " << reference.size();
}

// The writer leaves out what the reader would refuse, so that a block written is always read back:
// a text or a name over its limit would otherwise misframe or fail the whole block.
TEST(SettingsBlock, EntriesBeyondTheReadersLimitsAreLeftOutAndTheRestTravel) {
  using qvtwain::SourceSetting;
  // A number entry follows each case's entry in the block, so a dropped entry must leave the
  // framing of the entry after it intact.
  const SourceSetting number {"resolution", false, 75, {}};
  // Texts of up to 1024 bytes and names of 64 letters pass. Longer texts, texts holding a NUL,
  // names of 256 letters and names that are no option name are left out.
  const struct {
    const char* what;
    SourceSetting entry;
    bool kept;
  } cases[] = {
      {"a text of 1024 bytes", {"string", true, 0, std::string(1024, 'x')}, true},
      {"a text of 1025 bytes", {"string", true, 0, std::string(1025, 'x')}, false},
      {"a text of 65536 bytes", {"string", true, 0, std::string(65536, 'x')}, false},
      {"a text with a NUL", {"string", true, 0, std::string("a\0b", 3)}, false},
      {"a name of 64 letters", {std::string(64, 'n'), false, 1, {}}, true},
      {"a name of 256 letters", {std::string(256, 'n'), false, 1, {}}, false},
      {"a name that is no option name", {"Mode", true, 0, "Color"}, false},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> block = qvtwain::WriteSettingsBlock({c.entry, number});
    std::vector<SourceSetting> read;
    ASSERT_TRUE(qvtwain::ReadSettingsBlock(block.data(), block.size(), read)) << c.what;
    const std::vector<SourceSetting> expected = c.kept ? std::vector<SourceSetting> {c.entry, number}
                                                       : std::vector<SourceSetting> {number};
    EXPECT_EQ(read, expected) << c.what;
  }

  std::vector<SourceSetting> many;
  // Seventy entries are written, but only the first 64 are kept.
  for (int i = 0; i < 70; ++i) many.push_back({"option-" + std::to_string(i), false, i, {}});
  const std::vector<unsigned char> block = qvtwain::WriteSettingsBlock(many);
  std::vector<SourceSetting> read;
  ASSERT_TRUE(qvtwain::ReadSettingsBlock(block.data(), block.size(), read));
  EXPECT_EQ(read, std::vector<SourceSetting>(many.begin(), many.begin() + 64));
}

// Damaged blocks and settings the device does not allow are refused, and the device keeps the
// settings it had, also where some of the block had been applied before a later entry failed.
TEST(SourceManager, SettingsBlocksThatAreDamagedOrNotAllowedAreRefused) {
  SaneTestDevice device;
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  const std::vector<unsigned char> good = session.GetSettings();
  // The block is longer than 16 bytes, so every offset that the cases change lies inside it.
  ASSERT_GT(good.size(), 16u);
  using qvtwain::SourceSetting;
  auto block = [](const std::vector<SourceSetting>& settings) { return qvtwain::WriteSettingsBlock(settings); };
  // A change to the bytes, with the checksum made right again so that only the change is wrong.
  auto changed = [&good](const std::function<void(std::vector<unsigned char>&)>& change) {
    std::vector<unsigned char> b = good;
    change(b);
    if (b.size() >= 4) {
      // The checksum is zlib's CRC-32 over all but the last four bytes, stored in those four bytes
      // least significant byte first. A block shorter than four bytes is left as it is.
      const auto sum = static_cast<uint32_t>(crc32(0L, b.data(), static_cast<uInt>(b.size() - 4)));
      for (size_t i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<unsigned char>(sum >> (8 * i));
    }
    return b;
  };
  // Each case names the field that its change hits. The flipped value byte keeps the old checksum,
  // so the checksum is what refuses that case.
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    int64_t lengthChange;  // of the length the caller gives, against the handle's size
  } cases[] = {
      {"an empty block", {}, 0},
      {"the length one byte short", good, -1},
      {"the length past the end of the handle", good, 64},
      {"a byte of a value flipped", [&] { auto b = good; b[b.size() - 6] ^= 0x40; return b; }(), 0},
      {"another magic", changed([](auto& b) { b[0] = 'X'; }), 0},
      {"a later version", changed([](auto& b) { b[4] = 2; }), 0},
      {"the block's own length wrong", changed([](auto& b) { b[8] ^= 1; }), 0},
      {"one entry more counted than held", changed([](auto& b) { ++b[6]; }), 0},
      {"one entry less counted than held", changed([](auto& b) { --b[6]; }), 0},
      {"a name running past the end", changed([](auto& b) { b[13] = 255; }), 0},
      {"a name that is no option name", changed([](auto& b) { b[14] = 'M'; }), 0},
      {"an entry of unknown kind", changed([](auto& b) { b[12] = 7; }), 0},
      {"the same option twice", block({{"mode", true, 0, "Color"}, {"mode", true, 0, "Gray"}}), 0},
      {"a mode the device lacks", block({{"mode", true, 0, "Lineart"}}), 0},
      {"a mode given as a number", block({{"mode", false, 1, {}}}), 0},
      {"an option that is no setting", block({{"test-picture", true, 0, "Grid"}}), 0},
      {"a resolution out of range after a good mode",
       block({{"mode", true, 0, "Color"}, {"resolution", false, SANE_FIX(5000), {}}}), 0},
      {"a page area inside out", block({{"tl-x", false, SANE_FIX(8), {}}, {"br-x", false, SANE_FIX(2), {}}}), 0},
  };
  for (const auto& c : cases) {
    // The length given may differ from the bytes held: good's size plus 64 claims bytes past the
    // end of the handle.
    const auto length = static_cast<TW_UINT32>(static_cast<int64_t>(c.bytes.size()) + c.lengthChange);
    // Every refusal is TWCC_BADVALUE and leaves the settings exactly as they were, also when a
    // good mode comes before a resolution out of range.
    EXPECT_EQ(session.SetSettings(c.bytes, length), TWRC_FAILURE) << c.what;
    EXPECT_EQ(session.SourceCondition(), TWCC_BADVALUE) << c.what;
    EXPECT_EQ(session.GetSettings(), good) << c.what;
  }
}

}  // namespace
