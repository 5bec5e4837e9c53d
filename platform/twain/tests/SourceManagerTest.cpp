// The source manager as a caller meets it: loaded by path, driven through DSM_Entry only, with
// SANE's test backend behind it. Pages are checked against what scanimage gives for the same
// device settings.
#include "SaneTestDevice.h"

#include "platform/core/CString.h"
#include "platform/core/globalmem.h"
#include "platform/core/module.h"
#include "platform/gdi/gditypes.h"
#include "platform/twain/twain.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One application session with the manager: open on construction, source opened on request.
class Session {
public:
  Session() {
    m_module = LoadLibraryW(CString::FromUtf8(QV_TWAIN_DSM));
    m_entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(m_module, "DSM_Entry"));
    m_app.ProtocolMajor = 1;
    m_app.ProtocolMinor = 9;
    m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(m_app.ProductName, "Test");
    HWND none {};
    m_opened = m_entry && Manager(DAT_PARENT, MSG_OPENDSM, &none) == TWRC_SUCCESS;
  }
  ~Session() {
    if (m_sourceOpen) {
      Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending);
      Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
      Manager(DAT_IDENTITY, MSG_CLOSEDS, &m_source);
    }
    if (m_opened) Manager(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    if (m_module) FreeLibrary(m_module);
  }

  bool Opened() const { return m_opened; }
  TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return m_entry(&m_app, nullptr, DG_CONTROL, dat, msg, data);
  }
  TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return m_entry(&m_app, &m_source, dg, dat, msg, data);
  }
  TW_UINT16 OpenSource(const char* name) {
    std::memset(&m_source, 0, sizeof m_source);
    std::strcpy(m_source.ProductName, name);
    const TW_UINT16 rc = Manager(DAT_IDENTITY, MSG_OPENDS, &m_source);
    m_sourceOpen = rc == TWRC_SUCCESS;
    return rc;
  }
  TW_UINT16 SourceCondition() {
    TW_STATUS status {};
    Source(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  TW_UINT16 ManagerCondition() {
    TW_STATUS status {};
    Manager(DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  TW_UINT16 SetCap(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
    TW_CAPABILITY capability {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(capability.hContainer));
    one->ItemType = type;
    one->Item = value;
    GlobalUnlock(capability.hContainer);
    const TW_UINT16 rc = Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    GlobalFree(capability.hContainer);
    return rc;
  }
  TW_UINT16 Enable() {
    m_ui = {FALSE, FALSE, nullptr};
    return Source(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui);
  }
  // The next event the source reports, MSG_NULL for none.
  TW_UINT16 NextEvent() {
    TW_EVENT event {nullptr, MSG_NULL};
    return Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT ? event.TWMessage : MSG_NULL;
  }
  TW_UINT16 EndTransfer(TW_UINT16& count) {
    m_pending = {};
    const TW_UINT16 rc = Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
    count = m_pending.Count;
    return rc;
  }
  // One memory transfer in strips of at most `strip` bytes: the page's bytes, or empty when a
  // strip failed. Rows and offsets of each strip are checked as they come.
  std::vector<unsigned char> MemoryPage(TW_UINT32 strip, TW_IMAGEINFO& info, TW_UINT16& last) {
    std::vector<unsigned char> page;
    if (Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return page;
    std::vector<unsigned char> buffer(strip);
    TW_UINT32 row = 0;
    for (;;) {
      TW_IMAGEMEMXFER xfer {};
      xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, strip, buffer.data()};
      last = Source(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
      if (last != TWRC_SUCCESS && last != TWRC_XFERDONE) return {};
      EXPECT_EQ(xfer.YOffset, row);
      EXPECT_EQ(xfer.BytesWritten, xfer.Rows * xfer.BytesPerRow);
      EXPECT_LE(xfer.BytesWritten, strip);
      page.insert(page.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
      row += xfer.Rows;
      if (last == TWRC_XFERDONE) return page;
    }
  }

private:
  HMODULE m_module {};
  DSMENTRYPROC m_entry {};
  TW_IDENTITY m_app {};
  TW_IDENTITY m_source {};
  TW_USERINTERFACE m_ui {};
  TW_PENDINGXFERS m_pending {};
  bool m_opened { false };
  bool m_sourceOpen { false };
};

TEST(SourceManager, NamesSaneDevicesAsSourcesAndOpensThemByProductName) {
  SaneTestDevice device;
  Session session;
  ASSERT_TRUE(session.Opened());
  TW_IDENTITY def {};
  ASSERT_EQ(session.Manager(DAT_IDENTITY, MSG_GETDEFAULT, &def), TWRC_SUCCESS);
  EXPECT_STREQ(def.ProductName, "test:0");
  EXPECT_STREQ(def.Manufacturer, "Noname");

  EXPECT_EQ(session.OpenSource("test:7"), TWRC_FAILURE);
  EXPECT_EQ(session.ManagerCondition(), TWCC_NODS);
  ASSERT_EQ(session.OpenSource("test:1"), TWRC_SUCCESS);
  // One source at a time.
  TW_IDENTITY second {};
  EXPECT_EQ(session.Manager(DAT_IDENTITY, MSG_OPENDS, &second), TWRC_FAILURE);
  EXPECT_EQ(session.ManagerCondition(), TWCC_MAXCONNECTIONS);
  // The manager cannot close while its source is open.
  EXPECT_EQ(session.Manager(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE);
}

TEST(SourceManager, AnswersOnlyTheCapabilitiesItOffersAndOnlyBeforeEnable) {
  SaneTestDevice device;
  Session session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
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
  TW_CAPABILITY current {ICAP_XFERMECH, 0, nullptr};
  ASSERT_EQ(session.Source(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &current), TWRC_SUCCESS);
  EXPECT_EQ(current.ConType, TWON_ONEVALUE);
  const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(current.hContainer));
  EXPECT_EQ(one->Item, static_cast<TW_UINT32>(TWSX_MEMORY));
  GlobalUnlock(current.hContainer);
  GlobalFree(current.hContainer);

  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  EXPECT_EQ(session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE), TWRC_FAILURE);
  EXPECT_EQ(session.SourceCondition(), TWCC_CAPSEQERROR);
}

// Rows handed out in strips join to exactly the page scanimage gives, whatever the strip size.
TEST(SourceManager, MemoryTransferGivesTheScannedPageInWholeRows) {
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
    Session session;
    ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS) << c.what;
    ASSERT_EQ(session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
    ASSERT_EQ(session.NextEvent(), MSG_XFERREADY) << c.what;
    TW_IMAGEINFO info {};
    TW_UINT16 last = 0;
    const std::vector<unsigned char> page = session.MemoryPage(c.strip, info, last);
    EXPECT_EQ(last, TWRC_XFERDONE) << c.what;
    EXPECT_EQ(info.PixelType, c.pixelType) << c.what;
    EXPECT_EQ(info.BitsPerPixel, c.bitsPerPixel) << c.what;
    EXPECT_EQ(info.ImageLength, 19) << c.what;  // 10 mm at 50 dpi
    EXPECT_EQ(info.XResolution.Whole, 50) << c.what;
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
  Session session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  TW_IMAGEINFO info {};
  TW_UINT16 last = 0;
  EXPECT_TRUE(session.MemoryPage(56, info, last).empty());  // a colour row is 57 bytes
  EXPECT_EQ(last, TWRC_FAILURE);
  EXPECT_EQ(session.SourceCondition(), TWCC_BADVALUE);
}

// A 1-bit page keeps SANE's 1 = black through a colour table that says so.
TEST(SourceManager, NativeTransferGivesABottomUpDibWithMatchingColourTable) {
  SaneTestDevice device({"mode Gray", "depth 1", "test-picture \"Solid black\""});
  Session session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  ASSERT_EQ(session.NextEvent(), MSG_XFERREADY);
  TW_HANDLE dib {};
  ASSERT_EQ(session.Source(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(dib));
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  EXPECT_EQ(header.biWidth, 19);
  EXPECT_EQ(header.biHeight, 19);
  EXPECT_EQ(header.biBitCount, 1);
  ASSERT_EQ(GlobalSize(dib), sizeof header + 2 * 4 + 19 * 4u);  // rows of 3 bytes padded to 4
  const unsigned char* table = bytes + sizeof header;
  const unsigned char* bits = table + 8;
  const int index = bits[0] >> 7;
  EXPECT_EQ(table[4 * index], 0) << "first pixel is black";
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST(SourceManager, FileTransferWritesTheFormatAskedFor) {
  SaneTestDevice device({"mode Color", "test-picture \"Color pattern\""});
  const std::vector<unsigned char> reference = device.ReferenceScan();
  Session session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE);
  const std::string path = device.Folder() + "/page.tif";
  TW_SETUPFILEXFER setup {};
  std::strcpy(setup.FileName, path.c_str());
  setup.Format = 4;  // a format not offered
  EXPECT_EQ(session.Source(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_FAILURE);
  setup.Format = TWFF_TIFF;
  ASSERT_EQ(session.Source(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  ASSERT_EQ(session.Source(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
  TW_UINT32 dummy = 0;
  ASSERT_EQ(session.Source(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &dummy), TWRC_XFERDONE);

  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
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
    Session session;
    ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
    ASSERT_EQ(session.SetCap(0x1002 /* CAP_FEEDERENABLED */, TWTY_BOOL, 1), TWRC_SUCCESS);
    session.SetCap(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(c.count));
    session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
    ASSERT_EQ(session.NextEvent(), MSG_XFERREADY) << c.what;
    int pages = 0;
    for (TW_UINT16 count = 1; count != 0 && pages < 20;) {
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
  SaneTestDevice device({"read-status-code \"SANE_STATUS_JAMMED\""});
  Session session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  ASSERT_EQ(session.NextEvent(), MSG_XFERREADY);
  TW_IMAGEINFO info {};
  TW_UINT16 last = 0;
  EXPECT_TRUE(session.MemoryPage(1 << 16, info, last).empty());
  EXPECT_EQ(last, TWRC_FAILURE);
  EXPECT_EQ(session.SourceCondition(), TWCC_PAPERJAM);
}

TEST(SourceManager, PageOfUnknownHeightIsNotOffered) {
  SaneTestDevice device({"hand-scanner true"});
  Session session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  ASSERT_EQ(session.Enable(), TWRC_SUCCESS);
  EXPECT_EQ(session.NextEvent(), MSG_CLOSEDSREQ);
  EXPECT_EQ(session.NextEvent(), MSG_NULL);
}

}  // namespace
