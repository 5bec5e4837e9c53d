// JPEG pages of TIFF files, read by the JPEG library directly: at full size the pixels libtiff
// gives for them, reduced in the decoder close to the whole page averaged over boxes, and pages
// whose streams cannot be put together safely from their tags left to libtiff.

#include "platform/imaging/File.h"
#include "platform/imaging/tests/support.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>

using namespace imaging;
using namespace imaging::test;

namespace {

// The page as libtiff alone gives it: new-style pages through its JPEG codec with its colour
// conversion, row by row; old-style ones through its RGBA reader.
bool LibtiffPicture(const std::string& path, int page, Picture& picture) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  uint32_t width = 0, height = 0;
  uint16_t compression = 0, photometric = 0, samples = 1;
  bool ok = TIFFSetDirectory(tif, static_cast<tdir_t>(page)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) &&
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  picture = Picture(static_cast<int>(width), static_cast<int>(height));
  if (ok && compression == COMPRESSION_JPEG && !TIFFIsTiled(tif) && photometric != PHOTOMETRIC_MINISWHITE) {
    if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    std::vector<BYTE> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; ok && y < height; ++y) {
      ok = TIFFReadScanline(tif, line.data(), y, 0) >= 0;
      for (uint32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) picture.At(static_cast<int>(x), static_cast<int>(y))[c] = line[x * samples + (samples == 3 ? c : 0)];
      }
    }
  } else if (ok) {
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    ok = TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
    for (size_t i = 0; ok && i < raster.size(); ++i) {
      picture.rgb[3 * i] = static_cast<BYTE>(TIFFGetR(raster[i]));
      picture.rgb[3 * i + 1] = static_cast<BYTE>(TIFFGetG(raster[i]));
      picture.rgb[3 * i + 2] = static_cast<BYTE>(TIFFGetB(raster[i]));
    }
  }
  TIFFClose(tif);
  return ok;
}

// djpeg's picture, without smoothing, of the stream at "bytes OFFSET LENGTH" of a file.
bool DjpegPicture(const TempDir& dir, const std::string& path, const std::string& range, Picture& picture) {
  size_t offset = 0, length = 0;
  if (std::sscanf(range.c_str(), "bytes %zu %zu", &offset, &length) != 2) return false;
  const std::vector<BYTE> bytes = ReadAll(path);
  if (offset + length > bytes.size()) return false;
  const std::string jpeg = dir.Path("stream.jpg"), ppm = dir.Path("stream.ppm");
  std::ofstream(jpeg, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data() + offset), static_cast<std::streamsize>(length));
  // djpeg exits with 2 after warnings (the strip ends before its last rows).
  return Shell("djpeg -nosmooth -pnm -outfile " + Quote(ppm) + " " + Quote(jpeg) + " || test $? -eq 2") && ReadPnm(ppm, picture);
}

// The whole picture averaged over boxes of scale x scale pixels (cut at the edges).
Picture BoxFiltered(const Picture& whole, int scale) {
  Picture out((whole.width + scale - 1) / scale, (whole.height + scale - 1) / scale);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0, count = 0;
        for (int v = y * scale; v < std::min(whole.height, (y + 1) * scale); ++v) {
          for (int u = x * scale; u < std::min(whole.width, (x + 1) * scale); ++u, ++count) sum += whole.At(u, v)[c];
        }
        out.At(x, y)[c] = static_cast<BYTE>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

// A smooth colour picture with some edges, as a PPM.
std::string WriteSource(const TempDir& dir, int width, int height) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* p = picture.At(x, y);
      p[0] = static_cast<BYTE>(x * 255 / width);
      p[1] = static_cast<BYTE>((x / 16 + y / 16) % 2 ? 200 : 40);
      p[2] = static_cast<BYTE>(y * 255 / height);
    }
  }
  const std::string path = dir.Path("source.ppm");
  return WritePnm(path, picture) ? path : std::string();
}

// Renames directory entries of a copy of `from`: each tag in `tags` becomes the private 65000 + i,
// which libtiff keeps without meaning, or sets their value (LONG, count 1) where `value` is given.
bool PatchEntries(const std::string& from, const std::string& to, const std::vector<std::pair<uint16_t, long long>>& edits) {
  std::vector<BYTE> bytes = ReadAll(from);
  if (bytes.size() < 8) return false;
  const bool big = bytes[0] == 'M';
  auto get16 = [&](size_t at) { return big ? bytes[at] << 8 | bytes[at + 1] : bytes[at + 1] << 8 | bytes[at]; };
  auto put = [&](size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes[at + (big ? width - 1 - i : i)] = static_cast<BYTE>(v >> (8 * i));
  };
  const size_t ifd = big ? (bytes[4] << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]) : (bytes[7] << 24 | bytes[6] << 16 | bytes[5] << 8 | bytes[4]);
  const int count = get16(ifd);
  for (int i = 0; i < count; ++i) {
    const size_t entry = ifd + 2 + 12 * static_cast<size_t>(i);
    for (size_t e = 0; e < edits.size(); ++e) {
      if (get16(entry) != edits[e].first) continue;
      if (edits[e].second < 0) {
        put(entry, static_cast<uint32_t>(65000 + e), 2);
      } else {
        put(entry + 8, static_cast<uint32_t>(edits[e].second), 4);
      }
    }
  }
  std::ofstream out(to, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

struct PageCase {
  std::string name;
  std::string path;
  int page;
  std::string reference;  // the file libtiff reads the expected pixels from, when not `path`
};

// Third-party pages of both kinds, old-style streams laid out in each way a file may hold them,
// and new-style pages in strips of several heights, tiles, grey and RGB.
std::vector<PageCase> Cases(const TempDir& dir) {
  std::vector<PageCase> cases = {
      {"smallliz", TestFile("smallliz.tif"), 0, ""},
      {"zackthecat (colours of their own: left to libtiff)", TestFile("zackthecat.tif"), 0, ""},
      {"quad-jpeg", TestFile("quad-jpeg.tif"), 0, ""},
      {"penguin", TestFile("penguin_jpeg.tif"), 0, ""},
      {"rgb8-jpeg", TestFile("rgb8-jpeg-YCrCb.tif"), 0, ""},
      {"doc grey 0", TestFile("doc-1211625-8-1.tiff"), 0, ""},
      {"doc grey 1", TestFile("doc-1211625-8-1.tiff"), 1, ""},
  };
  // smallliz's interchange stream (offset 8, 4608 bytes) holds its strip (610, 3447 bytes).
  const std::string liz = TestFile("smallliz.tif");
  const std::pair<const char*, std::vector<std::pair<uint16_t, long long>>> variants[] = {
      {"smallliz, stream ends where the strip begins", {{514, 602}}},
      {"smallliz, tables only", {{513, -1}, {514, -1}}},
      {"smallliz, stream past the file's end", {{514, 0x7FFFFFF0}}},
      {"smallliz, stream before the file's start", {{513, 0xFFFFFFF0}}},
  };
  for (const auto& [name, edits] : variants) {
    const std::string path = dir.Path(std::to_string(cases.size()) + ".tif");
    if (PatchEntries(liz, path, edits)) cases.push_back({name, path, 0, ""});
  }
  // Put together, the stream is the file's bytes from 8 to the strip's end (4057), which libtiff
  // does not follow; the JPEG library's own decoder, without smoothing, gives the expected pixels.
  cases[7].reference = "bytes 8 4049";
  const std::string source = WriteSource(dir, 301, 233), plain = dir.Path("plain.tif");
  if (!Shell("ppm2tiff -c none " + Quote(source) + " " + Quote(plain))) return cases;
  const std::pair<const char*, std::string> written[] = {
      {"strips of 16 rows", "tiffcp -c jpeg -r 16 " + Quote(plain)},
      {"strips of 48 rows", "tiffcp -c jpeg -r 48 " + Quote(plain)},
      {"one strip", "tiffcp -c jpeg -r 4000 " + Quote(plain)},
      {"tiles", "tiffcp -c jpeg -t -w 64 -l 48 " + Quote(plain)},
      {"RGB", "tiffcp -c jpeg:r -r 32 " + Quote(plain)},
      {"grey", "convert " + Quote(source) + " -colorspace gray -compress jpeg"},
      {"min-is-white grey", "tiffcp -c jpeg -r 16 " + Quote(TestFile("cramps.tif"))},
  };
  for (const auto& [name, command] : written) {
    const std::string path = dir.Path(std::to_string(cases.size()) + ".tif");
    if (Shell(command + " " + Quote(path))) cases.push_back({name, path, 0, ""});
  }
  return cases;
}

TEST(TiffJpeg, FullSizeGivesLibtiffsPixels) {
  TempDir dir;
  const std::vector<PageCase> cases = Cases(dir);
  std::string names;
  for (const PageCase& c : cases) names += c.name + "; ";
  ASSERT_EQ(18u, cases.size()) << names;
  for (const PageCase& c : cases) {
    Picture expected;
    if (c.reference.empty()) {
      ASSERT_TRUE(LibtiffPicture(c.path, c.page, expected)) << c.name;
    } else {
      ASSERT_TRUE(DjpegPicture(dir, c.path, c.reference, expected)) << c.name;
    }
    Bitmap bitmap;
    LoadOptions options;
    options.page = c.page;
    ASSERT_TRUE(Load(Wide(c.path).c_str(), bitmap, options)) << c.name;
    EXPECT_EQ(0, MaxDifference(PictureOf(bitmap), expected)) << c.name;
  }
}

TEST(TiffJpeg, ReducedInTheDecoderCloseToBoxesOfTheWholePage) {
  TempDir dir;
  for (const PageCase& c : Cases(dir)) {
    Bitmap whole;
    LoadOptions options;
    options.page = c.page;
    ASSERT_TRUE(Load(Wide(c.path).c_str(), whole, options)) << c.name;
    const Picture full = PictureOf(whole);
    for (int scale : {2, 4, 8}) {
      options.jpegScale = scale;
      Bitmap reduced;
      ASSERT_TRUE(Load(Wide(c.path).c_str(), reduced, options)) << c.name;
      if (reduced.width == whole.width) continue;  // left to libtiff, whole
      EXPECT_EQ(whole.bitsPerPixel, reduced.bitsPerPixel) << c.name;
      // The JPEG library's own reduction (djpeg -scale) of the written pages' hard edges differs by
      // 5 on the whole; a strip or tile out of its place, by tens.
      EXPECT_LT(MeanDifference(PictureOf(reduced), BoxFiltered(full, scale)), 8.0) << c.name << " 1/" << scale;
    }
  }
}

}  // namespace
