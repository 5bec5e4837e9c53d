/*
 * Builds the fixtures for the browser tests. OneDocument writes a batch's files first, then its
 * marked pages and any extra files, and only then loads and searches the store, so the document is
 * found only after its images exist. WriteFloatPage and WriteHollowPage write pages directly with
 * libtiff. RecordedBoxes routes message boxes through a file-level pointer: the most recently
 * constructed instance receives the texts, and destroying any instance clears the handler.
 */
#include "viewer/browser/tests/BrowserFixture.h"

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/language/CQVRCM.h"
#include "platform/ui/win/winctrl.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

namespace fs = std::filesystem;

namespace {
RecordedBoxes* g_boxes = nullptr;
// A null text is kept as an empty string, and every box is answered with IDOK.
int RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT) {
  if (g_boxes) g_boxes->texts.push_back(CString(text ? text : u""));
  return IDOK;
}
}  // namespace

void UseViewerLanguage() {
  CQVRCM::RegisterRCM(nullptr, QV_LANGUAGE_FILE, TRUE);
  CQVRCM::SetCurrentLanguage(u"en-us");
}

RecordedBoxes::RecordedBoxes() {
  g_boxes = this;
  SetMessageBoxHandler(&RecordBox);
}

RecordedBoxes::~RecordedBoxes() {
  SetMessageBoxHandler(nullptr);
  g_boxes = nullptr;
}

void MakeMarkedPage(CQVBitmapHandle& page, int width, int height, int number) {
  // Palette index 0 is white and index 1 is black, so a new page starts white.
  RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  ASSERT_TRUE(page.Create(width, height, 1, 1, palette, 0));
  // The block is clipped to the page width: page 3 on a page 64 wide is 12 pixels wide, and page
  // 20 on a page 64 wide fills the whole width.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4 * number && x < width; ++x) page.SetPixelColor(x, y, RGB(0, 0, 0));
}

void WriteMarkedPage(const fs::path& path, int width, int height, int number) {
  CQVBitmapHandle page;
  MakeMarkedPage(page, width, height, number);
  ASSERT_TRUE(CQVBDEImageFormat::CreateImage(CString(path.u16string().c_str()), page)) << path;
}

OneDocument::OneDocument(int pages, int width, int height, std::vector<std::pair<std::string, std::string>> extra) {
  BatchFiles files;
  files.header = Header("Pages", {"Customer"});
  files.index = "001;1;00012345;B;D;0;0;0;0;0;0;3;0;ACME\r\n";
  files.folders = {"5/34"};
  files.Write(folder.Path() / "batch");
  for (int page = 1; page <= pages; ++page) {
    char name[32];
    // Page 7 gives the name 00012007.TIF.
    std::snprintf(name, sizeof name, "00012%03d.TIF", page);
    WriteMarkedPage(ImageFolder() / name, width, height, page);
  }
  // These are written after the pages, so an extra file with a page's name replaces that page.
  for (const auto& [name, bytes] : extra) WriteBytes(ImageFolder() / name, bytes);
  plant.SetOpenMode(CIBSPlant::openRoot, folder.Wide("batch"));
  // If the load fails, `document` stays null.
  if (!plant.Load()) {
    ADD_FAILURE() << "the batch does not open";
    return;
  }
  int searched = 0, hits = 0;
  plant.SetDocumentPattern(u"*");
  plant.Search(searched, hits);
  document = plant.GetResult(0);
  EXPECT_NE(document, nullptr);
}

bool WriteFloatPage(const fs::path& path) {
  fs::remove(path);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
  std::vector<float> row(16, 0.5f);
  bool written = true;
  // TIFFWriteScanline returns 1 on success; the loop stops at the first failure.
  for (uint32_t y = 0; y < 8 && written; ++y) written = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
  TIFFClose(tif);
  return written;
}

bool WriteHollowPage(const fs::path& path) {
  constexpr uint32_t kSide = 17320;
  fs::remove(path);
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  // There is one strip per plane covering all rows. Each plane declares 17320 × 17320 × 4 bytes,
  // yet only six bytes are written to it.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kSide);
  BYTE few[6] = {1, 2, 3, 4, 5, 6};
  bool written = true;
  for (uint32_t plane = 0; plane < 4 && written; ++plane) written = TIFFWriteRawStrip(tif, plane, few, sizeof few) > 0;
  TIFFClose(tif);
  return written;
}

fs::path OneDocument::ImageFolder() const { return folder.Path() / "batch/DOC_CD/DATA/5/34"; }
