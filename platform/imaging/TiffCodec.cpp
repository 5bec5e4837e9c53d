#include "platform/imaging/TiffFill.h"
#include "platform/imaging/TiffJpeg.h"
#include "platform/imaging/TiffStream.h"
#include "platform/imaging/Transform.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/dibstorage.h"
#include "platform/imaging/pixels.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace imaging {

namespace {

struct Page {
  uint32_t width{0};
  uint32_t height{0};
  uint16_t bitsPerSample{1};
  uint16_t samples{1};
  uint16_t photometric{PHOTOMETRIC_MINISWHITE};
  uint16_t compression{COMPRESSION_NONE};
  uint16_t planar{PLANARCONFIG_CONTIG};
  uint16_t orientation{ORIENTATION_TOPLEFT};
  uint16_t extraSamples{0};
  uint16_t firstExtra{EXTRASAMPLE_UNSPECIFIED};  // what the first extra sample is
  uint16_t sampleFormat{SAMPLEFORMAT_UINT};
  bool tiled{false};
  int xResolution{0};
  int yResolution{0};
};

enum class Route {
  Indexed,  // one sample of 1 to 16 bits: grey or palette, packed as the bitmap keeps it
  Rgb,      // three 8-bit samples, read as R, G, B
  Rgba,     // everything else, through libtiff's RGBA reader or, for what it lacks, sample by sample
};

int Dpi(float value, uint16_t unit) {
  if (!(value > 0) || unit == RESUNIT_NONE) return 0;
  const double dpi = unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
  return dpi < 1e6 ? static_cast<int>(std::lround(dpi)) : 0;
}

bool ReadPage(TIFF* tif, Page& p) {
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &p.orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &p.sampleFormat);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric)) {
    p.photometric = p.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
  }
  uint16_t* kinds = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &p.extraSamples, &kinds);
  if (p.extraSamples > 0 && kinds) p.firstExtra = kinds[0];
  p.tiled = TIFFIsTiled(tif) != 0;
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x)) p.xResolution = Dpi(x, unit);
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) p.yResolution = Dpi(y, unit);
  return p.width > 0 && p.height > 0 && p.width <= INT32_MAX && p.height <= INT32_MAX;
}

Route RouteOf(const Page& p) {
  const bool greyOrPalette = p.photometric == PHOTOMETRIC_MINISWHITE || p.photometric == PHOTOMETRIC_MINISBLACK ||
                             (p.photometric == PHOTOMETRIC_PALETTE && p.bitsPerSample <= 8);
  if (p.samples == 1 && greyOrPalette && p.compression != COMPRESSION_OJPEG &&
      (p.bitsPerSample == 1 || p.bitsPerSample == 2 || p.bitsPerSample == 4 || p.bitsPerSample == 8 || p.bitsPerSample == 16)) {
    return Route::Indexed;
  }
  const bool rgb = p.photometric == PHOTOMETRIC_RGB ||
                   (p.photometric == PHOTOMETRIC_YCBCR && p.compression == COMPRESSION_JPEG);
  if (rgb && p.samples == 3 && p.bitsPerSample == 8 && p.planar == PLANARCONFIG_CONTIG && p.extraSamples == 0) {
    return Route::Rgb;
  }
  return Route::Rgba;
}

int DepthOf(const Page& p) {
  if (RouteOf(p) != Route::Indexed) return 24;
  switch (p.bitsPerSample) {
    case 1: return 1;
    case 4: return 4;
    default: return 8;
  }
}

// The bitmap's palette for an indexed page. Grey pages get a plain ramp (their rows are turned
// round for min-is-white), except 1-bit ones, which keep their bits and say so in the palette.
void SetIndexedPalette(TIFF* tif, const Page& p, Bitmap& b) {
  if (p.photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return;
    const int entries = 1 << p.bitsPerSample;
    // Some writers store 8-bit values in the 16-bit map.
    bool wide = false;
    for (int i = 0; i < entries; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    auto level = [wide](uint16_t v) { return static_cast<BYTE>(wide ? v >> 8 : v); };
    for (int i = 0; i < entries && i < b.colorCount; ++i) {
      b.palette[i] = RGBQUAD{level(blue[i]), level(green[i]), level(red[i]), 0};
    }
    return;
  }
  if (p.bitsPerSample == 1 && p.photometric == PHOTOMETRIC_MINISWHITE) {
    b.palette[0] = RGBQUAD{255, 255, 255, 0};
    b.palette[1] = RGBQUAD{0, 0, 0, 0};
  }
}

// Turns one decoded scanline into a bitmap row.
void ConvertIndexedRow(const Page& p, const BYTE* in, BYTE* out, int width) {
  const bool invert = p.photometric == PHOTOMETRIC_MINISWHITE && p.bitsPerSample > 1;
  const bool grey = p.photometric != PHOTOMETRIC_PALETTE;
  switch (p.bitsPerSample) {
    case 2:
      for (int x = 0; x < width; ++x) {
        int v = (in[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        if (invert) v = 3 - v;
        out[x] = static_cast<BYTE>(grey ? v * 85 : v);
      }
      break;
    case 16: {
      const auto* samples = reinterpret_cast<const uint16_t*>(in);
      for (int x = 0; x < width; ++x) out[x] = static_cast<BYTE>((invert ? 65535 - samples[x] : samples[x]) >> 8);
      break;
    }
    default: {
      const SIZE_T bytes = (static_cast<SIZE_T>(width) * p.bitsPerSample + 7) / 8;
      if (in != out) std::memcpy(out, in, bytes);
      if (invert) {
        for (SIZE_T i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(~out[i]);
      }
    }
  }
}

void ConvertRgbRow(const BYTE* in, BYTE* out, int width) {
  for (int x = 0; x < width; ++x, in += 3, out += 3) {
    const BYTE red = in[0];
    out[0] = in[2];
    out[1] = in[1];
    out[2] = red;
  }
}

// One band of a page's rows at a time (the rows of a strip, or of a row of tiles) of one plane of
// samples (plane 0 where a pixel's samples lie together), decoded strip by strip or tile by tile.
class Band {
public:
  // False for a layout it cannot read, or a band larger than a bitmap may be.
  bool Start(TIFF* tif, const Page& p) {
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0) return false;
    m_rowBytes = static_cast<SIZE_T>(scanline);
    if (p.tiled) {
      uint32_t tileLength = 0;
      TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
      const tmsize_t tileSize = TIFFTileSize(tif), tileRow = TIFFTileRowSize(tif);
      if (m_tileWidth == 0 || tileLength == 0 || tileSize <= 0 || tileRow <= 0 ||
          static_cast<unsigned long long>(tileSize) > kMaxImageBytes) {
        return false;
      }
      m_height = std::min(tileLength, p.height);
      m_tileRowBytes = static_cast<SIZE_T>(tileRow);
      m_tile.resize(static_cast<SIZE_T>(tileSize));
    } else {
      uint32_t rowsPerStrip = 0;
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
      m_height = std::clamp<uint32_t>(rowsPerStrip, 1, p.height);
    }
    if (static_cast<unsigned long long>(m_rowBytes) * m_height > kMaxImageBytes) return false;
    m_pixelBits = static_cast<SIZE_T>(p.bitsPerSample) * (p.planar == PLANARCONFIG_SEPARATE ? 1 : p.samples);
    m_rows.resize(m_rowBytes * m_height);
    return true;
  }

  // Decodes the band of `plane` that starts at row y0; false when its data does not decode.
  bool Read(TIFF* tif, const Page& p, uint32_t y0, uint16_t plane) {
    const uint32_t rows = std::min(m_height, p.height - y0);
    if (!p.tiled) {
      const tmsize_t wanted = static_cast<tmsize_t>(m_rowBytes * rows);
      return TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, plane), m_rows.data(), wanted) >= wanted;
    }
    for (uint32_t x0 = 0; x0 < p.width; x0 += m_tileWidth) {
      // Tiles are meant to be multiples of 16 pixels wide; one that starts inside a byte is not
      // read here.
      if (x0 * m_pixelBits % 8 != 0 || TIFFReadTile(tif, m_tile.data(), x0, y0, 0, plane) < 0) return false;
      const SIZE_T offset = x0 * m_pixelBits / 8;
      const SIZE_T bytes = std::min(m_tileRowBytes, m_rowBytes - offset);
      for (uint32_t r = 0; r < rows; ++r) std::memcpy(m_rows.data() + r * m_rowBytes + offset, m_tile.data() + r * m_tileRowBytes, bytes);
    }
    return true;
  }

  uint32_t Height() const { return m_height; }
  const BYTE* Row(uint32_t r) const { return m_rows.data() + r * m_rowBytes; }

private:
  uint32_t m_height{0};
  uint32_t m_tileWidth{0};
  SIZE_T m_rowBytes{0};
  SIZE_T m_tileRowBytes{0};
  SIZE_T m_pixelBits{0};
  std::vector<BYTE> m_rows;
  std::vector<BYTE> m_tile;
};

// Decodes the page's rows top to bottom (as stored) and hands each scanline to `row`, which may
// decode straight into the bitmap (`direct` gives the row's own memory, or null).
template <typename RowFn, typename DirectFn>
bool ReadScanlines(TIFF* tif, const Page& p, DirectFn direct, RowFn row) {
  const tmsize_t scanline = TIFFScanlineSize(tif);
  if (scanline <= 0 || static_cast<unsigned long long>(scanline) > kMaxImageBytes) return false;
  if (!p.tiled) {
    std::vector<BYTE> line;
    for (uint32_t y = 0; y < p.height; ++y) {
      BYTE* target = direct(y, scanline);
      if (!target) {
        line.resize(static_cast<SIZE_T>(scanline));
        target = line.data();
      }
      if (TIFFReadScanline(tif, target, y, 0) < 0) return false;
      row(y, target);
    }
    return true;
  }
  Band band;
  if (!band.Start(tif, p)) return false;
  for (uint32_t y0 = 0; y0 < p.height; y0 += band.Height()) {
    if (!band.Read(tif, p, y0, 0)) return false;
    for (uint32_t r = 0; r < band.Height() && y0 + r < p.height; ++r) row(y0 + r, band.Row(r));
  }
  return true;
}

bool ReadIndexed(TIFF* tif, const Page& p, Bitmap& b) {
  if (!Create(b, static_cast<int>(p.width), static_cast<int>(p.height), DepthOf(p))) return false;
  SetIndexedPalette(tif, p, b);
  // Rows whose bits the bitmap keeps as they are decode straight into its memory.
  const bool sameBits = p.bitsPerSample == b.bitsPerPixel;
  auto direct = [&](uint32_t y, tmsize_t scanline) -> BYTE* {
    return sameBits && scanline <= b.bytesPerLine ? ViewRow(b, static_cast<int>(y)) : nullptr;
  };
  const int width = b.width;
  return ReadScanlines(tif, p, direct, [&](uint32_t y, const BYTE* in) {
    ConvertIndexedRow(p, in, ViewRow(b, static_cast<int>(y)), width);
  });
}

bool IsFax(const Page& p) {
  return !p.tiled && p.bitsPerSample == 1 &&
         (p.compression == COMPRESSION_CCITTRLE || p.compression == COMPRESSION_CCITTRLEW ||
          p.compression == COMPRESSION_CCITTFAX3 || p.compression == COMPRESSION_CCITTFAX4);
}

// Fax pages decode strip by strip, as libtiff's own readers take them: a damaged line ends what
// its strip shows (the codec leaves the rest of the strip as it was, white) instead of costing
// the whole page, and the next strip starts afresh. A strip the codec complains about marks the
// page damaged. Data whose first row does not decode is refused: there is nothing before the
// damage to show, and data read in the wrong bit order looks just so; an empty first row is not
// such data.
bool ReadFax(TIFF* tif, TiffStream& stream, const Page& p, Bitmap& b) {
  const tmsize_t scanline = TIFFScanlineSize(tif);
  if (scanline <= 0 || !Create(b, static_cast<int>(p.width), static_cast<int>(p.height), 1) || scanline > b.bytesPerLine) {
    return false;
  }
  SetIndexedPalette(tif, p, b);
  std::vector<BYTE> line(static_cast<SIZE_T>(scanline));
  stream.ForgetErrors();
  // A first line that is empty (an EOL code before its pixels, as some fax programs start a page)
  // is damage like any other.
  if (TIFFReadScanline(tif, line.data(), 0, 0) < 0 || stream.Failed() || stream.Warned()) return false;
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, p.height);
  // Where the bitmap's rows are the page's, one after the other, the strips decode straight into
  // them; otherwise through a strip buffer.
  const bool direct = b.bytesPerLine == scanline && b.perspective == kTopLeft;
  std::vector<BYTE> strip(direct ? 0 : static_cast<SIZE_T>(scanline) * rowsPerStrip);
  const BYTE white = p.photometric == PHOTOMETRIC_MINISBLACK ? 0xFF : 0x00;
  bool damaged = false;
  for (uint32_t y0 = 0; y0 < p.height; y0 += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, p.height - y0);
    const tmsize_t bytes = scanline * static_cast<tmsize_t>(rows);
    BYTE* target = direct ? ViewRow(b, static_cast<int>(y0)) : strip.data();
    // What a damaged strip leaves undecoded stays white.
    std::memset(target, white, static_cast<SIZE_T>(bytes));
    stream.ForgetErrors();
    const tmsize_t read = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, 0), target, bytes);
    // Long lines in some rows only are damage, not a writer's padding.
    const bool someLong = stream.LongLines() > 0 && stream.LongLines() < rows;
    damaged = damaged || read < bytes || stream.Failed() || stream.Warned() || stream.EmptyLine() || someLong;
    for (uint32_t r = 0; r < rows && !direct; ++r) {
      std::memcpy(ViewRow(b, static_cast<int>(y0 + r)), strip.data() + r * static_cast<SIZE_T>(scanline), static_cast<SIZE_T>(scanline));
    }
  }
  stream.ForgetErrors();
  if (damaged) b.flags |= kDamaged;
  return true;
}

bool ReadRgb(TIFF* tif, const Page& p, Bitmap& b) {
  if (p.photometric == PHOTOMETRIC_YCBCR && !TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB)) return false;
  if (!Create(b, static_cast<int>(p.width), static_cast<int>(p.height), 24)) return false;
  auto direct = [&](uint32_t y, tmsize_t scanline) -> BYTE* {
    return scanline <= b.bytesPerLine ? ViewRow(b, static_cast<int>(y)) : nullptr;
  };
  const int width = b.width;
  return ReadScanlines(tif, p, direct, [&](uint32_t y, const BYTE* in) {
    BYTE* out = ViewRow(b, static_cast<int>(y));
    if (in == out) {
      for (int x = 0; x < width; ++x) std::swap(out[3 * x], out[3 * x + 2]);
    } else {
      ConvertRgbRow(in, out, width);
    }
  });
}

// Any other page through libtiff's RGBA reader, composed on white.
bool ReadRgba(TIFF* tif, const Page& p, Bitmap& b) {
  char message[1024];
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message)) return false;
  // Asking for the page's own orientation gives the rows as stored; orientation is applied later.
  image.req_orientation = image.orientation;
  const SIZE_T pixels = static_cast<SIZE_T>(p.width) * p.height;
  bool ok = pixels <= kMaxImageBytes / 4 && Create(b, static_cast<int>(p.width), static_cast<int>(p.height), 24);
  std::vector<uint32_t> raster;
  if (ok) {
    raster.resize(pixels);
    ok = TIFFRGBAImageGet(&image, raster.data(), p.width, p.height) != 0;
  }
  TIFFRGBAImageEnd(&image);
  if (!ok) return false;
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint32_t* in = raster.data() + static_cast<SIZE_T>(y) * p.width;
    BYTE* out = ViewRow(b, static_cast<int>(y));
    for (uint32_t x = 0; x < p.width; ++x, out += 3) {
      // The reader gives colours premultiplied by alpha.
      const int cover = 255 - static_cast<int>(TIFFGetA(in[x]));
      out[0] = static_cast<BYTE>(std::min(255, static_cast<int>(TIFFGetB(in[x])) + cover));
      out[1] = static_cast<BYTE>(std::min(255, static_cast<int>(TIFFGetG(in[x])) + cover));
      out[2] = static_cast<BYTE>(std::min(255, static_cast<int>(TIFFGetR(in[x])) + cover));
    }
  }
  return true;
}

// Pages of integer samples that neither the indexed nor the RGB route takes are read here, strips
// and tiles alike, so that a tiled page shows as its twin in strips: libtiff's RGBA reader fails on
// many tile layouts when it reads them from a file rather than from memory, and lacks a way for RGB
// of 1 to 5, 12, 24, 32 or 64 bits, a palette of 16-bit indices, 16-bit CMYK and grey of odd depths.
// Each sample of 1 to 16, 24, 32 or 64 bits is scaled to 8, grey, RGB and CMYK inks turned into
// colours, palette indices looked up, a pixel with alpha laid on white. Planes kept apart are read
// plane by plane, a strip or a row of tiles at a time.
bool SampleBitsFit(uint16_t bits) { return (bits >= 1 && bits <= 16) || bits == 24 || bits == 32 || bits == 64; }

bool SamplesFit(TIFF* tif, const Page& p) {
  if (p.sampleFormat != SAMPLEFORMAT_UINT && p.sampleFormat != SAMPLEFORMAT_VOID) return false;
  if (!SampleBitsFit(p.bitsPerSample)) return false;
  if (p.compression == COMPRESSION_OJPEG || p.compression == COMPRESSION_JPEG) return false;
  switch (p.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: return p.samples >= 1;
    case PHOTOMETRIC_RGB: return p.samples >= 3;
    case PHOTOMETRIC_PALETTE: {
      uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      return p.samples >= 1 && p.bitsPerSample <= 16 && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue;
    }
    case PHOTOMETRIC_SEPARATED: {
      uint16_t inks = INKSET_CMYK;
      TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
      return inks == INKSET_CMYK && p.samples >= 4;
    }
    default: return false;
  }
}

// Sample `index` of a row of samples of `bits` each, packed from the most significant bit. Samples
// of 16, 24, 32 and 64 bits are whole numbers in the machine's byte order: libtiff turns them from
// the file's as it decodes them.
uint64_t SampleAt(const BYTE* row, SIZE_T index, uint16_t bits) {
  switch (bits) {
    case 8: return row[index];
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + index * 2, sizeof v);
      return v;
    }
    case 24: {
      const BYTE* s = row + index * 3;
      const BYTE low = std::endian::native == std::endian::little ? s[0] : s[2];
      const BYTE high = std::endian::native == std::endian::little ? s[2] : s[0];
      return uint64_t{high} << 16 | uint64_t{s[1]} << 8 | low;
    }
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + index * 4, sizeof v);
      return v;
    }
    case 64: {
      uint64_t v;
      std::memcpy(&v, row + index * 8, sizeof v);
      return v;
    }
    default: break;
  }
  const SIZE_T first = index * bits;
  uint64_t value = 0;
  for (uint16_t i = 0; i < bits; ++i) {
    const SIZE_T bit = first + i;
    value = value << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
  }
  return value;
}

// A sample of `bits` scaled to 8 bits, to the nearest level (the top of an odd range leaves no
// ties). Whole pages of 16-bit samples come this way, so it keeps to integers where they suffice.
BYTE Level(uint64_t v, uint16_t bits) {
  if (bits == 8) return static_cast<BYTE>(v);
  if (bits <= 32) {
    const uint64_t top = (uint64_t{1} << bits) - 1;
    return static_cast<BYTE>((v * 255 + top / 2) / top);
  }
  return static_cast<BYTE>(std::lround(static_cast<double>(v) * 255.0 / 18446744073709551615.0));
}

// Turns rows of samples into the bitmap's colours, laid on white where they have alpha.
class SampleColours {
public:
  SampleColours(TIFF* tif, const Page& p) : m_photometric(p.photometric), m_width(p.width) {
    FindAlpha(p);
    if (p.photometric != PHOTOMETRIC_PALETTE) return;
    TIFFGetField(tif, TIFFTAG_COLORMAP, &m_red, &m_green, &m_blue);
    // Some writers store 8-bit values in the 16-bit map.
    const uint32_t entries = 1u << p.bitsPerSample;
    for (uint32_t i = 0; i < entries && !m_wide; ++i) m_wide = m_red[i] > 255 || m_green[i] > 255 || m_blue[i] > 255;
  }

  // The samples of a pixel's colour, the first ones of each pixel's.
  int Used() const { return m_photometric == PHOTOMETRIC_RGB ? 3 : m_photometric == PHOTOMETRIC_SEPARATED ? 4 : 1; }

  // Which of a pixel's samples is its alpha; -1 for none.
  int Alpha() const { return m_alpha; }

  // A row of `stride` samples of `bits` a pixel into B, G, R.
  void Convert(const BYTE* in, uint16_t bits, uint32_t stride, BYTE* out) const {
    const auto level = [&](uint32_t x, int s) { return Level(SampleAt(in, static_cast<SIZE_T>(x) * stride + s, bits), bits); };
    for (uint32_t x = 0; x < m_width; ++x, out += 3) {
      BYTE r = 0, g = 0, bl = 0;
      switch (m_photometric) {
        case PHOTOMETRIC_MINISWHITE: r = g = bl = static_cast<BYTE>(255 - level(x, 0)); break;
        case PHOTOMETRIC_MINISBLACK: r = g = bl = level(x, 0); break;
        case PHOTOMETRIC_RGB:
          r = level(x, 0);
          g = level(x, 1);
          bl = level(x, 2);
          break;
        case PHOTOMETRIC_PALETTE: {
          const SIZE_T i = static_cast<SIZE_T>(SampleAt(in, static_cast<SIZE_T>(x) * stride, bits));
          r = Entry(m_red[i]);
          g = Entry(m_green[i]);
          bl = Entry(m_blue[i]);
          break;
        }
        default: {
          // As libtiff's RGBA reader turns 8-bit CMYK into colours.
          const int k = 255 - level(x, 3);
          r = static_cast<BYTE>(k * (255 - level(x, 0)) / 255);
          g = static_cast<BYTE>(k * (255 - level(x, 1)) / 255);
          bl = static_cast<BYTE>(k * (255 - level(x, 2)) / 255);
        }
      }
      out[0] = bl;
      out[1] = g;
      out[2] = r;
    }
  }

  // Lays a row of B, G, R on white, each pixel covering as much as sample `alpha` of its `stride`
  // samples of `bits` in `in` says.
  void LayOnWhite(const BYTE* in, uint16_t bits, uint32_t stride, int alpha, BYTE* out) const {
    for (uint32_t x = 0; x < m_width; ++x) {
      const int a = Level(SampleAt(in, static_cast<SIZE_T>(x) * stride + alpha, bits), bits);
      for (int c = 0; c < 3; ++c, ++out) {
        const int shown = (m_associated ? *out : (*out * a + 127) / 255) + 255 - a;
        *out = static_cast<BYTE>(std::min(255, shown));
      }
    }
  }

private:
  // The first extra sample is alpha where the page says so. As libtiff's RGBA reader takes pages
  // that do not say (and so as their strips were always shown), an unspecified extra sample of a
  // pixel of more than three samples, and the fourth sample of RGB without extra samples, are
  // alpha that the colours are multiplied by. CMYK inks are shown as they were, without alpha.
  void FindAlpha(const Page& p) {
    if (p.photometric == PHOTOMETRIC_SEPARATED) return;
    const int first = p.samples - p.extraSamples;
    if (p.extraSamples == 0) {
      if (p.photometric == PHOTOMETRIC_RGB && p.samples == 4) m_alpha = 3, m_associated = true;
      return;
    }
    if (first < Used()) return;
    switch (p.firstExtra) {
      case EXTRASAMPLE_ASSOCALPHA: m_alpha = first, m_associated = true; break;
      case EXTRASAMPLE_UNASSALPHA: m_alpha = first; break;
      default:
        if (p.samples > 3) m_alpha = first, m_associated = true;
    }
  }

  BYTE Entry(uint16_t v) const { return static_cast<BYTE>(m_wide ? v >> 8 : v); }

  uint16_t m_photometric{0};
  uint32_t m_width{0};
  uint16_t* m_red{nullptr};
  uint16_t* m_green{nullptr};
  uint16_t* m_blue{nullptr};
  bool m_wide{false};
  int m_alpha{-1};
  bool m_associated{false};
};

bool ReadSamples(TIFF* tif, const Page& p, Bitmap& b) {
  if (!Create(b, static_cast<int>(p.width), static_cast<int>(p.height), 24)) return false;
  const SampleColours colours(tif, p);
  const uint16_t bits = p.bitsPerSample;
  if (p.planar != PLANARCONFIG_SEPARATE) {
    auto none = [](uint32_t, tmsize_t) -> BYTE* { return nullptr; };
    return ReadScanlines(tif, p, none, [&](uint32_t y, const BYTE* in) {
      BYTE* out = ViewRow(b, static_cast<int>(y));
      colours.Convert(in, bits, p.samples, out);
      if (colours.Alpha() >= 0) colours.LayOnWhite(in, bits, p.samples, colours.Alpha(), out);
    });
  }
  // Planes kept apart: a band of each plane in turn (a codec cannot seek from one row to another
  // inside a strip), alpha's last. A colour of several samples waits as 8-bit levels until its
  // last plane is read.
  Band band;
  if (!band.Start(tif, p)) return false;
  const int used = colours.Used();
  const unsigned long long levelBytes = used > 1 ? static_cast<unsigned long long>(p.width) * band.Height() * used : 0;
  if (levelBytes > kMaxImageBytes) return false;
  std::vector<BYTE> levels(static_cast<SIZE_T>(levelBytes));
  const SIZE_T levelRow = static_cast<SIZE_T>(p.width) * used;
  for (uint32_t y0 = 0; y0 < p.height; y0 += band.Height()) {
    const uint32_t rows = std::min(band.Height(), p.height - y0);
    for (int s = 0; s < used; ++s) {
      if (!band.Read(tif, p, y0, static_cast<uint16_t>(s))) return false;
      for (uint32_t r = 0; r < rows; ++r) {
        if (used == 1) {
          colours.Convert(band.Row(r), bits, 1, ViewRow(b, static_cast<int>(y0 + r)));
          continue;
        }
        BYTE* out = levels.data() + r * levelRow + s;
        for (uint32_t x = 0; x < p.width; ++x, out += used) *out = Level(SampleAt(band.Row(r), x, bits), bits);
      }
    }
    for (uint32_t r = 0; r < rows && used > 1; ++r) {
      colours.Convert(levels.data() + r * levelRow, 8, static_cast<uint32_t>(used), ViewRow(b, static_cast<int>(y0 + r)));
    }
    if (colours.Alpha() < 0) continue;
    if (!band.Read(tif, p, y0, static_cast<uint16_t>(colours.Alpha()))) return false;
    for (uint32_t r = 0; r < rows; ++r) colours.LayOnWhite(band.Row(r), bits, 1, 0, ViewRow(b, static_cast<int>(y0 + r)));
  }
  return true;
}

bool RgbaFits(TIFF* tif) {
  char message[1024];
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message)) return false;
  TIFFRGBAImageEnd(&image);
  return true;
}

// What makes the page one that is not decoded here, from its fields alone; kSupported for a page
// that is.
void CheckKind(TIFF* tif, const Page& p, FileInfo& info) {
  info.unsupported = kSupported;
  info.sampleBits = p.bitsPerSample;
  info.compression = p.compression;
  info.photometric = p.photometric;
  switch (p.sampleFormat) {
    case SAMPLEFORMAT_IEEEFP: info.unsupported = kFloatSamples; return;
    case SAMPLEFORMAT_INT: info.unsupported = kSignedSamples; return;
    case SAMPLEFORMAT_COMPLEXINT:
    case SAMPLEFORMAT_COMPLEXIEEEFP: info.unsupported = kComplexSamples; return;
    default: break;
  }
  if (!TIFFIsCODECConfigured(p.compression)) {
    info.unsupported = kCompression;
    return;
  }
  if (RouteOf(p) == Route::Rgba && !SamplesFit(tif, p) && !RgbaFits(tif)) info.unsupported = kSampleLayout;
}

bool ApplyOrientation(Bitmap& b, uint16_t orientation) {
  switch (orientation) {
    case ORIENTATION_TOPRIGHT: return Reverse(b);
    case ORIENTATION_BOTRIGHT: return Rotate(b, 18000, kRotateResize, 0);
    case ORIENTATION_BOTLEFT: return Flip(b);
    case ORIENTATION_LEFTTOP: return Rotate(b, 9000, kRotateResize, 0) && Reverse(b);
    case ORIENTATION_RIGHTTOP: return Rotate(b, 9000, kRotateResize, 0);
    case ORIENTATION_RIGHTBOT: return Rotate(b, 27000, kRotateResize, 0) && Reverse(b);
    case ORIENTATION_LEFTBOT: return Rotate(b, 27000, kRotateResize, 0);
    default: return true;
  }
}

// A tile larger than the whole picture, beyond a size that rounding up to whole tiles explains for
// small pictures, is damage: the decoders allocate a whole tile before they read a byte of it.
bool TilesFit(TIFF* tif, const Page& p) {
  if (!p.tiled) return true;
  constexpr unsigned long long kSmallPicture = 16ull << 20;
  const unsigned long long picture =
      (static_cast<unsigned long long>(p.width) * p.bitsPerSample * p.samples + 7) / 8 * p.height;
  const tmsize_t tileSize = TIFFTileSize(tif);
  return tileSize > 0 && static_cast<unsigned long long>(tileSize) <= std::max(kSmallPicture, picture);
}

bool OpenPage(TiffStream& stream, int page, TIFF*& tif, Page& p) {
  tif = stream.Open();
  // libtiff parses a directory again on every TIFFSetDirectory, even the one it has just read.
  const bool ok = tif && page >= 0 && page < 65536 &&
                  (TIFFCurrentDirectory(tif) == static_cast<tdir_t>(page) || TIFFSetDirectory(tif, static_cast<tdir_t>(page))) &&
                  ReadPage(tif, p);
  // Complaints about tags the page does not need (private tags without a count) are no reason
  // to refuse it; from here on an error means broken pixel data.
  stream.ForgetErrors();
  return ok;
}

}  // namespace

bool IsTiff(const BYTE* data, SIZE_T size) {
  return size >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                       (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

bool DecodeTiff(const ByteSource& source, int page, int jpegScale, Bitmap& bitmap) {
  Reset(bitmap);
  TiffStream stream(source);
  TIFF* tif = nullptr;
  Page p;
  // Samples that are signed, floating-point or complex numbers would read as unsigned integers and
  // show a garbled picture: such pages are refused.
  bool ok = OpenPage(stream, page, tif, p) && (p.sampleFormat == SAMPLEFORMAT_UINT || p.sampleFormat == SAMPLEFORMAT_VOID) &&
            TilesFit(tif, p) && TiffDataCanFill(tif, source.Size());
  const bool jpeg = p.compression == COMPRESSION_JPEG || p.compression == COMPRESSION_OJPEG;
  // JPEG pages go to the JPEG library directly where their layout allows. libtiff has only read
  // the page's fields so far; what it said about them does not concern the pixels.
  const bool direct = ok && jpeg && DecodeTiffJpeg(tif, source, jpegScale, bitmap);
  stream.ForgetErrors();
  if (ok && !direct) {
    switch (RouteOf(p)) {
      case Route::Indexed: ok = IsFax(p) ? ReadFax(tif, stream, p, bitmap) : ReadIndexed(tif, p, bitmap); break;
      case Route::Rgb: ok = ReadRgb(tif, p, bitmap); break;
      case Route::Rgba: ok = SamplesFit(tif, p) ? ReadSamples(tif, p, bitmap) : ReadRgba(tif, p, bitmap); break;
    }
  }
  ok = ok && !stream.Failed();
  const bool turned = p.orientation >= ORIENTATION_LEFTTOP && p.orientation <= ORIENTATION_LEFTBOT;
  if (ok) {
    bitmap.xResolution = turned ? p.yResolution : p.xResolution;
    bitmap.yResolution = turned ? p.xResolution : p.yResolution;
    const UINT damaged = bitmap.flags & kDamaged;
    ok = ApplyOrientation(bitmap, p.orientation);
    bitmap.flags |= damaged;
  }
  if (!ok) Reset(bitmap);
  return ok;
}

bool TiffInfo(const ByteSource& source, int page, FileInfo& info) {
  TiffStream stream(source);
  TIFF* tif = nullptr;
  Page p;
  if (!OpenPage(stream, page, tif, p)) return false;
  CheckKind(tif, p, info);
  const bool turned = p.orientation >= ORIENTATION_LEFTTOP && p.orientation <= ORIENTATION_LEFTBOT;
  info.format = p.compression == COMPRESSION_CCITTFAX4 ? kFormatFaxG4 : kFormatTiff;
  info.width = static_cast<int>(turned ? p.height : p.width);
  info.height = static_cast<int>(turned ? p.width : p.height);
  info.bitsPerPixel = DepthOf(p);
  info.xResolution = turned ? p.yResolution : p.xResolution;
  info.yResolution = turned ? p.xResolution : p.yResolution;
  info.pageCount = TIFFNumberOfDirectories(tif);
  info.storedBytes = (static_cast<unsigned long long>(p.width) * p.bitsPerSample * p.samples + 7) / 8 * p.height;
  return true;
}

bool DecodeFax(const BYTE* data, SIZE_T size, int width, int height, int faxFormat, bool lsbFirst, Bitmap& bitmap) {
  Reset(bitmap);
  uint16_t compression;
  uint32_t options = 0;
  switch (faxFormat) {
    case kFormatFaxG3_1D: compression = COMPRESSION_CCITTFAX3; break;
    case kFormatFaxG3_2D: compression = COMPRESSION_CCITTFAX3, options = GROUP3OPT_2DENCODING; break;
    case kFormatFaxG4: compression = COMPRESSION_CCITTFAX4; break;
    case kFormatFaxG3_1DNoEol: compression = COMPRESSION_CCITTRLE; break;
    default: return false;
  }
  if (!data || size == 0 || size > static_cast<SIZE_T>(INT32_MAX) || width <= 0 || height <= 0) return false;
  // The data becomes the one strip of a TIFF page in memory, which the page decoder then reads.
  TiffStream wrapper;
  TIFF* tif = wrapper.Open();
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, lsbFirst ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  if (TIFFWriteRawStrip(tif, 0, const_cast<BYTE*>(data), static_cast<tmsize_t>(size)) < 0) return false;
  wrapper.Close();
  if (wrapper.Failed()) return false;
  const std::vector<BYTE>& file = wrapper.Bytes();
  return DecodeTiff(ByteSource(file.data(), file.size()), 0, 1, bitmap);
}

bool EncodeG4Tiff(const Bitmap& bitmap, std::vector<BYTE>& file) {
  if (!bitmap.IsAllocated() || bitmap.bitsPerPixel != 1) return false;
  TiffStream stream;
  TIFF* tif = stream.Open();
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(bitmap.height));
  if (bitmap.xResolution > 0 && bitmap.yResolution > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(bitmap.xResolution));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(bitmap.yResolution));
  }
  // Min-is-white: a set bit is black, so rows whose dark entry is 0 are turned round.
  const bool invert = DarkIndex(bitmap) == 0;
  std::vector<BYTE> line(bitmap.bytesPerLine);
  for (int y = 0; y < bitmap.height; ++y) {
    std::memcpy(line.data(), ViewRow(bitmap, y), line.size());
    if (invert) {
      for (BYTE& v : line) v = static_cast<BYTE>(~v);
    }
    if (TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  stream.Close();
  if (stream.Failed()) return false;
  file = stream.Bytes();
  return true;
}

bool EncodeG4Raw(const Bitmap& bitmap, std::vector<BYTE>& data) {
  std::vector<BYTE> file;
  if (!EncodeG4Tiff(bitmap, file)) return false;
  TiffStream stream(file.data(), file.size());
  TIFF* tif = stream.Open();
  if (!tif) return false;
  const tmsize_t size = TIFFRawStripSize(tif, 0);
  if (size <= 0) return false;
  data.resize(static_cast<SIZE_T>(size));
  return TIFFReadRawStrip(tif, 0, data.data(), size) == size && !stream.Failed();
}

}  // namespace imaging
