// Bitmap handles: geometry, transforms, colour depths, pixel and row access, palette indices and
// regions from masks.

#include "foundation/imaging/CQVBitmapHandle.h"

#include "foundation/imaging/tests/ImagingSupport.h"
#include "foundation/util/CDPXBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace imagingtest;
using imaging::test::MaxDifference;
using imaging::test::Pattern;

namespace {

// No two pixels alike, so that every move shows.
Picture Distinct(int width, int height) {
  // Channel 0 follows x alone and channel 1 follows y alone, so each pixel of the 6-by-4 picture
  // used here has its own pair of values, none past 255; pixel (2, 1), for example, is 90, 70, 27.
  Picture p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* px = p.At(x, y);
      px[0] = BYTE(10 + 40 * x);
      px[1] = BYTE(10 + 60 * y);
      px[2] = BYTE(7 * x + 13 * y);
    }
  return p;
}

// The picture that `from` makes of the source: each target pixel names its source pixel.
Picture Mapped(const Picture& source, int width, int height, const std::function<POINT(int, int)>& from) {
  // Each target pixel copies all three channels of the source pixel that `from` names; Mapped
  // checks no bounds itself, so `from` must stay inside the source.
  Picture target(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const POINT s = from(x, y);
      std::memcpy(target.At(x, y), source.At(s.x, s.y), 3);
    }
  return target;
}

// Lists the rectangles of a region in the order the region stores them, or nothing if the region
// data cannot be read in full.
std::vector<RECT> RegionRects(const CRgn& region) {
  // The first call, with no buffer, only asks for the size of the region data; the second fills
  // the buffer and must return that same size.
  const int size = region.GetRegionData(nullptr, 0);
  std::vector<BYTE> data(size_t(size > 0 ? size : 0));
  if (size <= 0 || region.GetRegionData(reinterpret_cast<LPRGNDATA>(data.data()), size) != size) return {};
  RGNDATAHEADER header;
  // The header and the rectangles are copied out of the byte buffer rather than cast in place, so
  // no alignment is assumed; the rectangles start right after the header.
  std::memcpy(&header, data.data(), sizeof header);
  std::vector<RECT> rects(header.nCount);
  if (header.nCount) std::memcpy(rects.data(), data.data() + sizeof header, sizeof(RECT) * header.nCount);
  return rects;
}

}  // namespace

TEST(BitmapHandleGeometry, TransformsInPlace) {
  const int w = 6, h = 4;
  const Picture picture = Distinct(w, h);
  // Each case gives the size the handle must have afterwards and, for each target pixel, the
  // source pixel it must show. For the quarter turn clockwise the result is 4 by 6, and target (0,
  // 0) is source (0, 3). A crop is clipped to the picture, so (-5, 2, 3, 10) becomes (0, 2, 3, 4),
  // 3 by 2. Trim counts stored rows: in the bottom-left perspective stored row 0 is picture row 3.
  // Halving picks source (2x+1, 2y+1).
  const struct {
    const char* what;
    std::function<BOOL(CQVBitmapHandle&)> apply;
    int width, height;
    // The source pixel of a target pixel; `bottomLeft` tells the bitmap's perspective.
    std::function<POINT(int x, int y, bool bottomLeft)> from;
  } cases[] = {
      {"flip", [](CQVBitmapHandle& b) { return b.Flip(); }, w, h, [](int x, int y, bool) { return POINT {x, h - 1 - y}; }},
      {"reverse", [](CQVBitmapHandle& b) { return b.Reverse(); }, w, h, [](int x, int y, bool) { return POINT {w - 1 - x, y}; }},
      {"a quarter turn clockwise", [](CQVBitmapHandle& b) { return b.Rotate(9000, 0, 0); }, h, w,
       [](int x, int y, bool) { return POINT {y, h - 1 - x}; }},
      {"three quarters", [](CQVBitmapHandle& b) { return b.Rotate(27000, 0, 0); }, h, w,
       [](int x, int y, bool) { return POINT {w - 1 - y, x}; }},
      {"a quarter counter-clockwise", [](CQVBitmapHandle& b) { return b.Rotate(-9000, 0, 0); }, h, w,
       [](int x, int y, bool) { return POINT {w - 1 - y, x}; }},
      {"a half turn keeping the size", [](CQVBitmapHandle& b) { return b.Rotate(18000, 3, RGB(255, 0, 0)); }, w, h,
       [](int x, int y, bool) { return POINT {w - 1 - x, h - 1 - y}; }},
      {"crop", [](CQVBitmapHandle& b) { return b.Crop(CRect(1, 1, 4, 3)); }, 3, 2, [](int x, int y, bool) { return POINT {x + 1, y + 1}; }},
      {"crop with the corners swapped", [](CQVBitmapHandle& b) { return b.Crop(CRect(4, 3, 1, 1)); }, 3, 2,
       [](int x, int y, bool) { return POINT {x + 1, y + 1}; }},
      {"crop partly outside", [](CQVBitmapHandle& b) { return b.Crop(CRect(-5, 2, 3, 10)); }, 3, 2,
       [](int x, int y, bool) { return POINT {x, y + 2}; }},
      {"trim in stored rows", [](CQVBitmapHandle& b) { return b.Trim(1, 0, 2, 1); }, 2, 1,
       [](int x, int, bool bottomLeft) { return POINT {x + 1, bottomLeft ? h - 1 : 0}; }},
      {"resize to twice the size", [](CQVBitmapHandle& b) { return b.Resize(2 * w, 2 * h, 0); }, 2 * w, 2 * h,
       [](int x, int y, bool) { return POINT {x / 2, y / 2}; }},
      {"resize to half the size, sampling the centres", [](CQVBitmapHandle& b) { return b.Resize(w / 2, h / 2, 0); }, w / 2,
       h / 2, [](int x, int y, bool) { return POINT {2 * x + 1, 2 * y + 1}; }},
      {"the other perspective", [](CQVBitmapHandle& b) { return b.SetPerspective(1 - b.GetPerspective()); }, w, h,
       [](int x, int y, bool) { return POINT {x, y}; }},
  };
  for (const auto& c : cases) {
    for (UINT perspective : {0u, 1u}) {
      CQVBitmapHandle handle;
      // Every case starts from a fresh 24-bit handle of the same picture, once in each
      // perspective, so no case sees another's result.
      ASSERT_TRUE(HandleOf(picture, 24, perspective, handle));
      ASSERT_TRUE(c.apply(handle)) << c.what;
      ASSERT_EQ(handle.GetWidth(), c.width) << c.what;
      ASSERT_EQ(handle.GetHeight(), c.height) << c.what;
      const Picture expected = Mapped(picture, c.width, c.height, [&](int x, int y) { return c.from(x, y, perspective == 1); });
      // The picture read back must match exactly, without even a rounding difference.
      EXPECT_EQ(MaxDifference(PictureOf(handle), expected), 0) << c.what << ", perspective " << perspective;
    }
  }
}

TEST(BitmapHandleGeometry, CropToNothingEmptiesTheImage) {
  CQVBitmapHandle handle;
  ASSERT_TRUE(handle.Create(10, 10, 8));
  // A crop that misses the picture entirely still succeeds, but it leaves an empty handle.
  EXPECT_TRUE(handle.Crop(CRect(20, 20, 30, 30)));
  EXPECT_TRUE(handle.IsEmpty());
  // The handle is created again because the crop above emptied it.
  ASSERT_TRUE(handle.Create(10, 10, 8));
  // Starting at x 5, a width of 6 ends at 11, which is past the 10 columns, so the trim is
  // refused.
  EXPECT_FALSE(handle.Trim(5, 5, 6, 1)) << "past the right edge";
  // A width of 0x80000000 does not fit a positive int; it is refused like any other overrun, and
  // the width stays 10.
  EXPECT_FALSE(handle.Trim(0, 0, 0x80000000u, 1));
  EXPECT_EQ(handle.GetWidth(), 10);
}

TEST(BitmapHandleGeometry, ColourDepthsAndFilters) {
  const Picture picture = Pattern(30, 21);
  CQVBitmapHandle handle;
  ASSERT_TRUE(HandleOf(picture, 24, 0, handle));
  ASSERT_TRUE(handle.GrayScale());
  EXPECT_EQ(handle.GetBitsPerPixel(), 8);
  EXPECT_TRUE(handle.IsNormalGrayScale());
  Picture grey(30, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 30; ++x) {
      const BYTE* p = picture.At(x, y);
      // The weights 306, 601 and 117 add up to 1024, so the shift by 10 takes a weighted mean:
      // white gives 255*1024>>10 = 255.
      std::fill_n(grey.At(x, y), 3, BYTE((306 * p[0] + 601 * p[1] + 117 * p[2]) >> 10));
    }
  // The grey the handle computes may differ by one level from this integer formula.
  EXPECT_LE(MaxDifference(PictureOf(handle), grey), 1);

  // The identity kernel leaves the picture; a bias lifts it and stops at white.
  int identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(handle.SpecialFilter(1, 0, 3, identity));
  EXPECT_LE(MaxDifference(PictureOf(handle), grey), 1);
  ASSERT_TRUE(handle.SpecialFilter(1, 100, 3, identity));
  COLORREF colour = 0;
  ASSERT_TRUE(handle.GetPixelColor(0, 0, colour));
  // The low byte of the pixel at the corner shows the lift: a black pixel raised by 100 reads 100.
  EXPECT_EQ(colour & 0xFF, 100u) << "the black frame lifted by 100";
  // A missing kernel is refused.
  EXPECT_FALSE(handle.SpecialFilter(1, 0, 3, nullptr));

  // After this the handle holds a two-colour, 1-bit image, and the same filter that worked on 8
  // bits is refused.
  ASSERT_TRUE(handle.BinaryBitmap());
  EXPECT_EQ(handle.GetBitsPerPixel(), 1);
  EXPECT_EQ(handle.GetColorNums(), 2);
  EXPECT_FALSE(handle.SpecialFilter(1, 0, 3, identity)) << "no kernel for 1 bit";
}

// The share of the picture that is ink: 0 for white, 1 for black, greys by their darkness.
double InkShare(const Picture& picture) {
  double dark = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) dark += 255 - picture.At(x, y)[0];
  return dark / 255 / (double(picture.width) * picture.height);
}

// A reduced black-and-white page keeps its strokes as grey: each pixel the dark share of the area
// it covers, so that the copy holds the page's ink share. A black-and-white copy of thumbnail size
// keeps a stroke only where a sampled pixel falls on it: the strokes below, one pixel in five,
// would come out solid black (every sample on a stroke), and text comes out as scattered dots.
TEST(BitmapHandleGeometry, AReducedBlackAndWhitePageIsGreyWithThePagesInkShare) {
  // Bands of 20 rows with a one-pixel stroke in every fifth column, 20 white rows between them:
  // 20 by 20 pixels to a pixel of the copy.
  Picture strokes(1600, 2000);
  // Rows whose index over 20 is even belong to stroke bands, and in them every column that is a
  // multiple of 5 is black.
  for (int y = 0; y < strokes.height; ++y)
    for (int x = 0; x < strokes.width; ++x) std::fill_n(strokes.At(x, y), 3, BYTE((y / 20) % 2 == 0 && x % 5 == 0 ? 0 : 255));
  CQVBitmapHandle page, reduced;
  // The page is stored at 1 bit in the bottom-left perspective, and its resolution is set so that
  // the check below can see it carried over to the reduced copy.
  ASSERT_TRUE(HandleOf(strokes, 1, 1, page));
  page.SetXDPI(200);
  page.SetYDPI(200);
  ASSERT_TRUE(reduced.CreateReduced(page, 80, 100));
  EXPECT_EQ(reduced.GetBitsPerPixel(), 8);
  EXPECT_EQ(reduced.GetXDPI(), 200);
  const Picture shown = PictureOf(reduced);
  ASSERT_EQ(shown.width, 80);
  ASSERT_EQ(shown.height, 100);
  // An even row of the copy covers a stroke band; each 20-by-20 block there holds 4 black columns
  // out of 20, a share of 1/5, so the pixel is 255 - 51 = 204. An odd row covers only white and
  // stays 255.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 80; ++x)
      ASSERT_NEAR(shown.At(x, y)[0], y % 2 == 0 ? 255 - 255 / 5 : 255, 1) << x << "," << y;

  // A fax page of text: grey where its lines of text are, with the page's ink share.
  CQVBitmapHandle fax;
  ASSERT_TRUE(fax.Load(imaging::test::Wide(imaging::test::TestFile("CCITT_1.TIF")).c_str()));
  ASSERT_EQ(fax.GetBitsPerPixel(), 1);
  // Keeps the page's proportions at 100 rows; the integer division drops any fraction of a column.
  const int width = fax.GetWidth() * 100 / fax.GetHeight();
  ASSERT_TRUE(reduced.CreateReduced(fax, width, 100));
  const Picture thumbnail = PictureOf(reduced);
  EXPECT_NEAR(InkShare(thumbnail), InkShare(PictureOf(fax)), 0.002);
  int inked = 0, grey = 0;
  for (int y = 0; y < thumbnail.height; ++y)
    for (int x = 0; x < thumbnail.width; ++x) {
      const BYTE level = thumbnail.At(x, y)[0];
      // Any pixel short of white counts as inked. A level from 1 to 234 counts as grey, which
      // leaves out black and near white.
      inked += level < 255;
      grey += level > 0 && level < 235;
    }
  EXPECT_GT(inked, 300);
  EXPECT_GT(grey, inked * 3 / 4) << "few inked pixels are black or all but white";
  // The thumbnail is also written to a file, so it can be looked at.
  EXPECT_TRUE(imaging::test::WritePnm(imaging::test::ArtifactPath("reduced-fax-page.ppm"), thumbnail));

  // Other depths are resampled, averaging their area.
  Picture checks(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) std::fill_n(checks.At(x, y), 3, BYTE((x + y) % 2 ? 255 : 0));
  ASSERT_TRUE(HandleOf(checks, 8, 0, page));
  ASSERT_TRUE(reduced.CreateReduced(page, 10, 10));
  EXPECT_EQ(reduced.GetBitsPerPixel(), 8);
  const Picture averaged = PictureOf(reduced);
  // Only the inner 8 by 8 pixels of the copy are checked; its outermost rows and columns are left
  // out.
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 9; ++x) EXPECT_NEAR(averaged.At(x, y)[0], 128, 3) << x << "," << y;
}

TEST(BitmapHandleGeometry, PointsAndRectanglesBetweenPerspectives) {
  CQVBitmapHandle handle;
  // A 10-by-8, 8-bit handle stored in perspective 1.
  ASSERT_TRUE(handle.Create(10, 8, 8, 1, nullptr, 1));
  const struct {
    UINT perspective;
    int y, stored;
  } points[] = {{1, 2, 2}, {0, 0, 7}, {0, 7, 0}, {0, 3, 4}, {5, 3, 4}};
  for (const auto& p : points) {
    // x is set to 4 each time, so a conversion that moved columns would show.
    int x = 4, y = p.y;
    ASSERT_TRUE(handle.PointToBitmap(x, y, p.perspective));
    EXPECT_EQ(y, p.stored) << "perspective " << p.perspective << " row " << p.y;
    EXPECT_EQ(x, 4);
    // Converting back must give the starting row.
    ASSERT_TRUE(handle.PointFromBitmap(x, y, p.perspective));
    EXPECT_EQ(y, p.y);
  }
  CRect rect(1, 0, 3, 2);
  // In perspective 0 rows 0 to 2 (bottom exclusive) become rows 8 - 2 = 6 to 8 - 0 = 8, so top and
  // bottom swap roles. In perspective 1 the rectangle stays as it is.
  ASSERT_TRUE(handle.RectToBitmap(rect, 0));
  EXPECT_EQ(rect, CRect(1, 6, 3, 8));
  ASSERT_TRUE(handle.RectFromBitmap(rect, 0));
  EXPECT_EQ(rect, CRect(1, 0, 3, 2));
  ASSERT_TRUE(handle.RectToBitmap(rect, 1));
  EXPECT_EQ(rect, CRect(1, 0, 3, 2));
}

TEST(BitmapHandlePixels, ColoursAndPaletteIndices) {
  CQVBitmapHandle handle;
  ASSERT_TRUE(handle.Create(5, 3, 8));
  // On an 8-bit image a colour of the same form as PALETTEINDEX names palette entry 77, and it
  // reads back in that form.
  ASSERT_TRUE(handle.SetPixelColor(4, 2, 0x01000000 | 77));
  COLORREF colour = 0;
  ASSERT_TRUE(handle.GetPixelColor(4, 2, colour));
  EXPECT_EQ(colour, 0x01000000u | 77);
  // These points are just past the right edge, just past the bottom and left of the first column.
  for (const POINT& outside : {POINT {5, 0}, POINT {0, 3}, POINT {-1, 0}}) {
    colour = 0;
    EXPECT_FALSE(handle.GetPixelColor(outside.x, outside.y, colour));
    // Even when the read fails, 0x80000000 is written into the colour.
    EXPECT_EQ(colour, 0x80000000u) << "stored anyway";
    EXPECT_FALSE(handle.SetPixelColor(outside.x, outside.y, 0));
  }
  // At 24 bits a plain RGB value goes in and comes out unchanged.
  ASSERT_TRUE(handle.Create(5, 3, 24));
  ASSERT_TRUE(handle.SetPixelColor(1, 1, RGB(10, 20, 30)));
  ASSERT_TRUE(handle.GetPixelColor(1, 1, colour));
  EXPECT_EQ(colour, RGB(10, 20, 30));
}

TEST(BitmapHandlePixels, DirectAndRowAccess) {
  for (UINT perspective : {0u, 1u}) {
    CQVBitmapHandle handle;
    // Seven 8-bit pixels fill 7 bytes, and a row takes 8 of them (see the stride check below).
    ASSERT_TRUE(handle.Create(7, 5, 8, 1, nullptr, perspective));
    ASSERT_TRUE(handle.SetPixelColor(2, 0, 0x01000000 | 9));  // the top row
    BYTE* bits = handle.Access();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(handle.GetPtr(), bits);
    const int stride = handle.GetBytesPerLine();
    EXPECT_EQ(stride, 8);
    // The top row sits at memory row 0 in perspective 0 and at memory row 4, the last of 5, in
    // perspective 1.
    EXPECT_EQ(bits[(perspective == 0 ? 0 : 4) * stride + 2], 9) << "row 0 of memory is the top for perspective 0";
    // Release follows the Access above.
    handle.Release();

    CDPXMemBuffer row;
    // The buffer is sized to one stored row, padding included.
    ASSERT_TRUE(handle.AccessRowData(row));
    EXPECT_EQ(row.GetSize(), DWORD(stride));
    // Row numbers for GetRowData and PutRowData count from the top in both perspectives.
    ASSERT_TRUE(handle.GetRowData(0, row));
    EXPECT_EQ(row.Lock()[2], 9) << "rows count from the top";
    row.Lock()[6] = 200;
    // Writing the edited row to row 4 puts index 200 at pixel (6, 4), which is read back below.
    ASSERT_TRUE(handle.PutRowData(4, row));
    // Row 5 is past the 5 rows.
    EXPECT_FALSE(handle.GetRowData(5, row));
    // Releasing frees the buffer, which is why the final read from it fails.
    handle.ReleaseRowData(row);
    EXPECT_EQ(row.GetSize(), 0u);
    COLORREF colour = 0;
    ASSERT_TRUE(handle.GetPixelColor(6, 4, colour));
    EXPECT_EQ(colour, 0x01000000u | 200);
    EXPECT_FALSE(handle.GetRowData(0, row)) << "an empty buffer";
  }
  CQVBitmapHandle empty;
  CDPXMemBuffer row;
  ASSERT_TRUE(row.Alloc(16));
  // On an empty handle AccessRowData fails and frees the buffer it was given, even though that
  // buffer had 16 bytes.
  EXPECT_FALSE(empty.AccessRowData(row));
  EXPECT_EQ(row.GetSize(), 0u) << "freed on failure";
  EXPECT_EQ(empty.Access(), nullptr);
  EXPECT_EQ(empty.GetPtr(), nullptr);
}

TEST(BitmapHandlePixels, SetPixelIndexChangesOnePixelOfAPaletteImage) {
  const struct {
    int bits, x, y;
    BYTE index;
    // The byte offset is within row y. Row 1 is the middle of three, so it is the same stored row
    // counted from either end. A new bitmap's bytes are expected to be zero, so the whole byte
    // equals `value`.
    int byte;       // of the row, or -1 for no change
    BYTE value;
  } cases[] = {
      {1, 0, 1, 1, 0, 0x80}, {1, 9, 1, 1, 1, 0x40},  {1, 9, 1, 3, 1, 0x40}, {4, 2, 1, 0xB, 1, 0xB0},
      {4, 3, 1, 0xB, 1, 0x0B}, {8, 5, 1, 0xC3, 5, 0xC3}, {24, 1, 1, 7, -1, 0},   {8, 12, 1, 1, -1, 0},
      {8, 0, 3, 1, -1, 0},    {8, -1, 0, 1, -1, 0},
  };
  for (const auto& c : cases) {
    CQVBitmapHandle handle;
    ASSERT_TRUE(handle.Create(12, 3, c.bits));
    const size_t size = size_t(handle.GetBytesPerLine()) * 3;
    std::vector<BYTE> before(handle.GetPtr(), handle.GetPtr() + size);
    handle.SetPixelIndex(c.x, c.y, c.index);
    std::vector<BYTE> after(handle.GetPtr(), handle.GetPtr() + size);
    if (c.byte >= 0) before[size_t(handle.GetBytesPerLine()) * c.y + size_t(c.byte)] = c.value;
    EXPECT_EQ(after, before) << c.bits << " bits at " << c.x << ", " << c.y;
  }
  CQVBitmapHandle empty;
  // Setting a pixel on an empty handle does nothing; the handle stays empty.
  empty.SetPixelIndex(0, 0, 1);
  EXPECT_TRUE(empty.IsEmpty());
}

// Each run of non-black pixels on a row becomes one rectangle of height 1, with its right edge
// exclusive, in the same top-down order in both perspectives. For example "#..##" gives (0,0,1,1)
// and (3,0,5,1).
TEST(BitmapHandlePixels, RegionsOfTheNonBlackPixels) {
  const struct {
    const char* what;
    int bits;
    std::vector<const char*> rows;  // '#' not black
    std::vector<RECT> rects;
  } cases[] = {
      {"all black", 24, {"....", "...."}, {}},
      {"runs, one reaching the end of its row", 24, {"#..##", ".###."}, {{0, 0, 1, 1}, {3, 0, 5, 1}, {1, 1, 4, 2}}},
      {"1 bit", 1, {"##.#", "...."}, {{0, 0, 2, 1}, {3, 0, 4, 1}}},
      {"8 bits", 8, {".##.", "#..#"}, {{1, 0, 3, 1}, {0, 1, 1, 2}, {3, 1, 4, 2}}},
  };
  for (const auto& c : cases) {
    // The width comes from the first row, so every row string must have the same length.
    const int width = int(std::strlen(c.rows[0]));
    Picture picture(width, int(c.rows.size()));
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < width; ++x) std::fill_n(picture.At(x, y), 3, BYTE(c.rows[size_t(y)][x] == '#' ? 255 : 0));
    for (UINT perspective : {0u, 1u}) {
      CQVBitmapHandle handle;
      ASSERT_TRUE(HandleOf(picture, c.bits, perspective, handle));
      CRgn region;
      // The region already exists before the call; the all-black case, which expects no
      // rectangles, shows that its old contents are replaced.
      ASSERT_TRUE(region.CreateRectRgn(0, 0, 1, 1));
      ASSERT_TRUE(handle.CreateRgnFromMask(region)) << c.what;
      const std::vector<RECT> rects = RegionRects(region);
      ASSERT_EQ(rects.size(), c.rects.size()) << c.what;
      for (size_t i = 0; i < rects.size(); ++i) EXPECT_TRUE(EqualRect(&rects[i], &c.rects[i])) << c.what << " run " << i;
    }
  }
  // A palette entry that is black is black, whatever its index.
  CQVBitmapHandle handle;
  // Entry 0 is white and entry 1 is black, so a new bitmap's index-0 pixels count as not black.
  RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  ASSERT_TRUE(handle.Create(3, 1, 1, 1, palette));
  CRgn region;
  ASSERT_TRUE(handle.CreateRgnFromMask(region));
  EXPECT_TRUE(region.PtInRegion(2, 0)) << "index 0 is white here";

  // A 4-bit image is refused, and the region is left without a handle, even though it had one from
  // the call above.
  ASSERT_TRUE(handle.Create(3, 1, 4));
  EXPECT_FALSE(handle.CreateRgnFromMask(region)) << "4 bits";
  EXPECT_EQ(region.GetSafeHandle(), nullptr);
}
