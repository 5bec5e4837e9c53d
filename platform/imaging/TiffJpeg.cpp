#include "platform/imaging/TiffJpeg.h"

#include "platform/imaging/JpegSetup.h"
#include "platform/imaging/TiffStream.h"
#include "platform/imaging/pixels.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>

namespace imaging {

namespace {

// Bytes the JPEG library reads as one stream.
struct Bytes {
  const BYTE* data{nullptr};
  SIZE_T size{0};
};

// One strip or tile: where its stream lies in the file and where its pixels go in the page.
struct Segment {
  uint64_t offset{0};
  SIZE_T length{0};
  uint32_t x{0};
  uint32_t y{0};
};

// A page as the JPEG library reads it.
struct Layout {
  uint32_t width{0};
  uint32_t height{0};
  uint32_t frameWidth{0};  // of every strip or tile as coded; the page's edge cuts the last ones
  uint32_t frameHeight{0};
  uint16_t samples{0};
  uint16_t photometric{0};
  bool fancyUpsampling{true};
  Bytes tables;  // a stream of tables only, read before the segments, or none
  std::vector<Segment> segments;
  std::vector<BYTE> built;  // when not empty, the one segment's stream, put together from the page's tags and its strip
};

bool Within(uint64_t offset, uint64_t length, uint64_t size) {
  return length > 0 && offset <= size && length <= size - offset;
}

// Whether a JPEG stream starts at `offset`.
bool StartsStream(const ByteSource& source, uint64_t offset, uint64_t length) {
  BYTE marker[2] = {};
  return length >= 2 && source.ReadAt(offset, marker, 2) == 2 && marker[0] == 0xFF && marker[1] == 0xD8;
}

// Appends `length` bytes of the file from `offset`; false when they are not all there.
bool Append(const ByteSource& source, uint64_t offset, SIZE_T length, std::vector<BYTE>& out) {
  if (!Within(offset, length, source.Size())) return false;
  const SIZE_T at = out.size();
  out.resize(at + length);
  return source.ReadAt(offset, out.data() + at, length) == length;
}

uint32_t Across(uint32_t extent, uint32_t step) { return extent / step + (extent % step ? 1 : 0); }

// The strips or tiles of the page, each inside the file, in the order they cover it.
bool CollectSegments(TIFF* tif, const ByteSource& source, Layout& l) {
  uint64_t count = 0;
  if (TIFFIsTiled(tif)) {
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.frameWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.frameHeight) ||
        l.frameWidth == 0 || l.frameHeight == 0) {
      return false;
    }
    count = TIFFNumberOfTiles(tif);
  } else {
    uint32_t rows = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    l.frameWidth = l.width;
    l.frameHeight = std::clamp<uint32_t>(rows, 1, l.height);
    count = TIFFNumberOfStrips(tif);
  }
  const uint32_t across = Across(l.width, l.frameWidth);
  // Every segment takes at least one byte of the file.
  if (count != static_cast<uint64_t>(across) * Across(l.height, l.frameHeight) || count > source.Size()) return false;
  l.segments.reserve(static_cast<SIZE_T>(count));
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i), length = TIFFGetStrileByteCount(tif, i);
    if (!Within(offset, length, source.Size()) || length > 0x7FFFFFFF) return false;
    l.segments.push_back({offset, static_cast<SIZE_T>(length), i % across * l.frameWidth, i / across * l.frameHeight});
  }
  return true;
}

// libtiff's own reading of old-style pages applies these; where they are the usual ones the JPEG
// library's colour conversion gives the same pixels.
bool UsualColours(TIFF* tif) {
  const float* coefficients = nullptr;
  const float* reference = nullptr;
  if (!TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRCOEFFICIENTS, &coefficients) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_REFERENCEBLACKWHITE, &reference) || !coefficients || !reference) {
    return false;
  }
  const float usualCoefficients[3] = {0.299f, 0.587f, 0.114f};
  const float usualReference[6] = {0, 255, 128, 255, 128, 255};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(coefficients[i] - usualCoefficients[i]) > 1e-4f) return false;
  }
  for (int i = 0; i < 6; ++i) {
    if (std::fabs(reference[i] - usualReference[i]) > 1e-3f) return false;
  }
  return true;
}

void PutMarker(std::vector<BYTE>& out, BYTE marker, SIZE_T length) {
  out.insert(out.end(), {0xFF, marker, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)});
}

// For each table of `offsets`, the slot it goes in: tables at the same place share one.
void Slots(const uint64_t* offsets, int count, BYTE* slots) {
  for (int i = 0; i < count; ++i) {
    slots[i] = static_cast<BYTE>(i);
    for (int j = 0; j < i; ++j) {
      if (offsets[j] == offsets[i]) {
        slots[i] = slots[j];
        break;
      }
    }
  }
}

// A stream made of tables kept apart in the file (quantisation tables of 64 bytes, Huffman tables
// of 16 counts and their values), a frame and scan header for the page, the strip and an end.
bool BuildFromTables(TIFF* tif, const ByteSource& source, Layout& l) {
  uint16_t process = 1, restart = 0, hSampling = 2, vSampling = 2;
  uint32_t qCount = 0, dcCount = 0, acCount = 0;
  const uint64_t *q = nullptr, *dc = nullptr, *ac = nullptr;
  TIFFGetField(tif, TIFFTAG_JPEGPROC, &process);
  TIFFGetField(tif, TIFFTAG_JPEGRESTARTINTERVAL, &restart);
  if (process != 1 || !TIFFGetField(tif, TIFFTAG_JPEGQTABLES, &qCount, &q) || !TIFFGetField(tif, TIFFTAG_JPEGDCTABLES, &dcCount, &dc) ||
      !TIFFGetField(tif, TIFFTAG_JPEGACTABLES, &acCount, &ac) || qCount != 3 || dcCount != 3 || acCount != 3 || !q || !dc || !ac ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &hSampling, &vSampling)) {
    return false;
  }
  const auto factor = [](uint16_t v) { return v == 1 || v == 2 || v == 4; };
  if (!factor(hSampling) || !factor(vSampling) || l.frameWidth > 65535 || l.frameHeight > 65535) return false;
  BYTE qSlot[3], dcSlot[3], acSlot[3];
  Slots(q, 3, qSlot);
  Slots(dc, 3, dcSlot);
  Slots(ac, 3, acSlot);
  std::vector<BYTE>& out = l.built;
  out = {0xFF, 0xD8};
  for (int i = 0; i < 3; ++i) {
    if (qSlot[i] != i) continue;
    PutMarker(out, 0xDB, 67);
    out.push_back(static_cast<BYTE>(i));
    if (!Append(source, q[i], 64, out)) return false;
  }
  for (int kind = 0; kind < 2; ++kind) {
    const uint64_t* offsets = kind == 0 ? dc : ac;
    const BYTE* slots = kind == 0 ? dcSlot : acSlot;
    for (int i = 0; i < 3; ++i) {
      if (slots[i] != i) continue;
      BYTE counts[16];
      if (!Within(offsets[i], 16, source.Size()) || source.ReadAt(offsets[i], counts, 16) != 16) return false;
      SIZE_T values = 0;
      for (int n = 0; n < 16; ++n) values += counts[n];
      if (values == 0 || values > 256) return false;
      PutMarker(out, 0xC4, 19 + values);
      out.push_back(static_cast<BYTE>(kind << 4 | i));
      out.insert(out.end(), counts, counts + 16);
      if (!Append(source, offsets[i] + 16, values, out)) return false;
    }
  }
  PutMarker(out, 0xC0, 17);
  out.insert(out.end(), {8, static_cast<BYTE>(l.frameHeight >> 8), static_cast<BYTE>(l.frameHeight),
                         static_cast<BYTE>(l.frameWidth >> 8), static_cast<BYTE>(l.frameWidth), 3});
  for (int i = 0; i < 3; ++i) {
    const BYTE sampling = i == 0 ? static_cast<BYTE>(hSampling << 4 | vSampling) : 0x11;
    out.insert(out.end(), {static_cast<BYTE>(i + 1), sampling, qSlot[i]});
  }
  if (restart > 0) {
    PutMarker(out, 0xDD, 4);
    out.insert(out.end(), {static_cast<BYTE>(restart >> 8), static_cast<BYTE>(restart)});
  }
  PutMarker(out, 0xDA, 12);
  out.push_back(3);
  for (int i = 0; i < 3; ++i) out.insert(out.end(), {static_cast<BYTE>(i + 1), static_cast<BYTE>(dcSlot[i] << 4 | acSlot[i])});
  out.insert(out.end(), {0, 63, 0});
  const Segment& strip = l.segments.front();
  if (!Append(source, strip.offset, strip.length, out)) return false;
  out.insert(out.end(), {0xFF, 0xD9});
  return true;
}

// An old-style page of one strip or tile: the strip itself as a whole stream, the stream that
// JPEGInterchangeFormat points at when it holds the strip or ends where the strip begins, or a
// stream built from the page's tables. Other layouts (several strips sharing one stream) go to
// libtiff.
bool LayOldStyle(TIFF* tif, const ByteSource& source, Layout& l) {
  if (l.photometric != PHOTOMETRIC_YCBCR || l.segments.size() != 1 || !UsualColours(tif)) return false;
  // libtiff's reader repeats subsampled colour samples, as the JPEG library does without its
  // smoothing.
  l.fancyUpsampling = false;
  Segment& strip = l.segments.front();
  if (StartsStream(source, strip.offset, strip.length)) return true;
  uint64_t start = 0, length = 0;
  TIFFGetField(tif, TIFFTAG_JPEGIFOFFSET, &start);
  TIFFGetField(tif, TIFFTAG_JPEGIFBYTECOUNT, &length);
  if (Within(start, length, source.Size()) && length <= 0x7FFFFFFF && StartsStream(source, start, length)) {
    const uint64_t stripStart = strip.offset, stripEnd = stripStart + strip.length;
    // The stream holds the strip, or ends where the strip begins: the two are one run of the file.
    if ((start <= stripStart && stripEnd <= start + length) || start + length == stripStart) {
      strip.offset = start;
      strip.length = static_cast<SIZE_T>(std::max(start + length, stripEnd) - start);
      return true;
    }
  }
  return BuildFromTables(tif, source, l);
}

bool Lay(TIFF* tif, const ByteSource& source, Layout& l) {
  uint16_t compression = COMPRESSION_NONE, bits = 1, planar = PLANARCONFIG_CONTIG, extra = 0;
  uint16_t* kinds = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height) ||
      !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric) || l.width == 0 || l.height == 0 || l.width > INT32_MAX ||
      l.height > INT32_MAX) {
    return false;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
  const bool colour = l.samples == 3 && planar == PLANARCONFIG_CONTIG &&
                      (l.photometric == PHOTOMETRIC_YCBCR || l.photometric == PHOTOMETRIC_RGB);
  const bool grey = l.samples == 1 && l.photometric == PHOTOMETRIC_MINISBLACK;
  if ((compression != COMPRESSION_JPEG && compression != COMPRESSION_OJPEG) || bits != 8 || extra != 0 || !(colour || grey) ||
      !CollectSegments(tif, source, l)) {
    return false;
  }
  if (compression == COMPRESSION_OJPEG) return LayOldStyle(tif, source, l);
  // New-style strips are streams of their own that take the page's tables.
  uint32_t count = 0;
  const void* tables = nullptr;
  if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables) && tables && count > 0) {
    l.tables = {static_cast<const BYTE*>(tables), count};
  }
  return true;
}

// The reduction asked for, or the largest of its halves, at which every strip or tile starts on a
// whole pixel of the reduced page.
int UsableScale(const Layout& l, int scale) {
  if (scale != 2 && scale != 4 && scale != 8) return 1;
  for (; scale > 1; scale /= 2) {
    if (std::all_of(l.segments.begin(), l.segments.end(), [&](const Segment& s) { return s.x % scale == 0 && s.y % scale == 0; })) {
      break;
    }
  }
  return scale;
}

// Every 8 x 8 block of the page takes at least two bits: a page whose data is far too short for
// its size is refused before anything is allocated for it.
bool PageCanFill(const Layout& l) {
  unsigned long long bytes = 0;
  for (const Segment& s : l.segments) bytes += s.length;
  return static_cast<unsigned long long>(Across(l.width, 8)) * Across(l.height, 8) * 2 / 8 <= bytes;
}

J_COLOR_SPACE ColourSpace(uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_YCBCR: return JCS_YCbCr;
    case PHOTOMETRIC_RGB: return JCS_RGB;
    default: return JCS_GRAYSCALE;
  }
}

// Decodes every segment into its place in the bitmap; `scratch` holds a row of a frame, `stream`
// a segment read from a file, one at a time. The frames this calls hold nothing that needs a
// destructor, as the error exit jumps over them.
bool DecodeSegments(jpeg_decompress_struct& info, JpegErrors& errors, const ByteSource& source, const Layout& l, int scale,
                    Bitmap& b, BYTE* scratch, std::vector<BYTE>& stream) {
  if (setjmp(errors.jump)) return false;
  if (l.tables.size > 0) {
    jpeg_mem_src(&info, l.tables.data, static_cast<unsigned long>(l.tables.size));
    if (jpeg_read_header(&info, FALSE) != JPEG_HEADER_TABLES_ONLY) return false;
  }
  const int bytesPerPixel = b.bitsPerPixel / 8;
  for (const Segment& s : l.segments) {
    const BYTE* data = l.built.empty() ? nullptr : l.built.data();
    const SIZE_T size = l.built.empty() ? s.length : l.built.size();
    if (!data && !source.View(s.offset, s.length, stream, data)) return false;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    // The frame covers its part of the page and is no larger than a strip or tile.
    const uint32_t columns = std::min(l.frameWidth, l.width - s.x), rows = std::min(l.frameHeight, l.height - s.y);
    if (info.image_width < columns || info.image_width > l.frameWidth || info.image_height < rows ||
        info.image_height > l.frameHeight || info.num_components != l.samples || info.data_precision != 8 ||
        !DataCanFill(info, size) || !ChooseJpegOutput(info, scale)) {
      return false;
    }
    info.jpeg_color_space = ColourSpace(l.photometric);
    info.do_fancy_upsampling = l.fancyUpsampling ? TRUE : FALSE;
    jpeg_start_decompress(&info);
    const int left = static_cast<int>(s.x) / scale, top = static_cast<int>(s.y) / scale;
    const int height = std::min(static_cast<int>(info.output_height), b.height - top);
    const int width = std::min(static_cast<int>(info.output_width), b.width - left);
    // Frames as wide as the page decode straight into its rows; others row by row through `scratch`.
    if (left == 0 && static_cast<int>(info.output_width) <= b.width) ReadJpegRows(info, b, top, height);
    while (static_cast<int>(info.output_scanline) < height) {
      const int y = top + static_cast<int>(info.output_scanline);
      JSAMPROW row = scratch;
      jpeg_read_scanlines(&info, &row, 1);
      std::memcpy(ViewRow(b, y) + static_cast<SIZE_T>(left) * bytesPerPixel, scratch, static_cast<SIZE_T>(width) * bytesPerPixel);
    }
    // Rows past the page's edge are not decoded; the tables stay for the next segment.
    jpeg_abort_decompress(&info);
  }
  return true;
}

}  // namespace

bool DecodeTiffJpeg(TIFF* tif, const ByteSource& source, int scale, Bitmap& bitmap) {
  Reset(bitmap);
  Layout l;
  if (!tif || source.Size() == 0 || !Lay(tif, source, l) || !PageCanFill(l)) return false;
  scale = UsableScale(l, scale);
  const int width = static_cast<int>(Across(l.width, static_cast<uint32_t>(scale)));
  const int height = static_cast<int>(Across(l.height, static_cast<uint32_t>(scale)));
  if (!Create(bitmap, width, height, l.samples == 1 ? 8 : 24)) return false;
  std::vector<BYTE> scratch(static_cast<SIZE_T>(l.frameWidth) * l.samples), stream;
  jpeg_decompress_struct info;
  JpegErrors errors;
  InstallJpegErrors(reinterpret_cast<j_common_ptr>(&info), errors);
  jpeg_create_decompress(&info);
  // Let go of also when a segment's buffer cannot be had and the load's caller takes the failure.
  struct Destroy {
    jpeg_decompress_struct& info;
    ~Destroy() { jpeg_destroy_decompress(&info); }
  } destroy{info};
  const bool ok = DecodeSegments(info, errors, source, l, scale, bitmap, scratch.data(), stream);
  if (!ok) Reset(bitmap);
  return ok;
}

}  // namespace imaging
