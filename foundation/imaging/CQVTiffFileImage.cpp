// What the TIFF layer does with pixels and compressed data: decoding and encoding pages, ready
// JPEG and Group 4 data in and out without recompression, raw strips.

#include "foundation/imaging/CQVTiffFile.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVJpgDataParser.h"
#include "foundation/imaging/QVJpegEncode.h"
#include "foundation/imaging/QVJpegStream.h"
#include "platform/core/CFile.h"
#include "platform/core/globalmem.h"
#include "platform/core/sysinfo.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/File.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Sentinel compression value: when EncodeTif receives it, the depth's default compression is
// chosen instead.
constexpr DWORD kDefaultCompression = 0xFFFFFFFF;
// Size of the stack buffer that _SetJpegFields fills with the stream's tables; a larger reported
// size fails the call.
constexpr DWORD kMaxTablesSize = 2000;

// Maps a row counted from the top to the row as stored: for a bottom-left bitmap of height 100, y
// = 0 reads stored row 99. The row number is widened to size_t before the multiply, so large pages
// do not overflow int.
const BYTE* ViewRow(const imaging::Bitmap& b, int y) {
  const int stored = b.perspective == imaging::kBottomLeft ? b.height - 1 - y : y;
  return b.bits + static_cast<size_t>(stored) * b.bytesPerLine;
}

// Row source for QVJpegEncode; the context must be an imaging::Bitmap, and rows come out top first
// whatever the bitmap's stored orientation.
const BYTE* JpegRow(void* context, int row) { return ViewRow(*static_cast<imaging::Bitmap*>(context), row); }

// Dots per inch as the bitmap store reads them from a page, so that a page reads the same along
// every path: rounded, and 0 (not known) for a resolution without a unit.
int InchInt(float value, uint16_t unit) {
  // The negated test also rejects NaN. For example, 80 per centimetre gives 203.2, which rounds to
  // 203. Values of a million or more count as not known, which keeps the cast inside int range.
  if (!(value > 0) || unit == RESUNIT_NONE) return 0;
  const double dpi = unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
  return dpi < 1e6 ? static_cast<int>(std::lround(dpi)) : 0;
}

// A malloc'ed copy for callers that free with free().
BOOL HandOut(const std::vector<BYTE>& bytes, BYTE*& data, DWORD& size) {
  // At least one byte is allocated, so an empty vector still yields a non-null pointer with size
  // 0. On allocation failure, size is not touched, so callers set it to 0 beforehand.
  data = static_cast<BYTE*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!data) return FALSE;
  std::memcpy(data, bytes.data(), bytes.size());
  size = static_cast<DWORD>(bytes.size());
  return TRUE;
}

}  // namespace

// Needs an open m_tiff, so it is called only after _BeginPage. It also sets contiguous planar
// layout and top-left orientation; BeginWriteRawStrip sets both again afterwards, so its own
// values win.
void CQVTiffFile::_SetStandardTags(const char* description) {
  SYSTEMTIME now {};
  GetLocalTime(&now);
  // The timestamp has the fixed 19-character TIFF DateTime layout, year first, with colons in the
  // date part.
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "%04d:%02d:%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  TIFFSetField(m_tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(m_tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(m_tiff, TIFFTAG_DATETIME, stamp);
  TIFFSetField(m_tiff, TIFFTAG_IMAGEDESCRIPTION, description);
  TIFFSetField(m_tiff, TIFFTAG_SOFTWARE, _Texts().software.c_str());
  TIFFSetField(m_tiff, TIFFTAG_MAKE, _Texts().make.c_str());
  TIFFSetField(m_tiff, TIFFTAG_ARTIST, _Texts().artist.c_str());
}

// Always writes the inch unit; InchInt converts centimetre values back when a page is read.
static void SetResolution(TIFF* tif, int xDpi, int yDpi) {
  // A resolution that is not known is left out rather than written as zero.
  if (xDpi <= 0 || yDpi <= 0) return;
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(xDpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(yDpi));
}

// Opens the file for appending a page (a missing file is created) and notes where it goes. Until
// the page is in its place, any failure takes it back out and leaves the file as it was.
BOOL CQVTiffFile::_BeginPage(WORD position) {
  // Any handle left over from earlier reading is closed before the file is prepared for the new
  // page.
  EnsureClose();
  if (!_PrepareToAddPage()) return FALSE;
  if (!_Open("a")) {
    _RestoreFile();
    return FALSE;
  }
  // The page count is clamped to fit a WORD. A position past the end is clamped to the count: with
  // 3 pages, position 10 becomes 3, which is the end, so _EndPage does not relink. Position 0
  // makes _EndPage move the new page to the front. In an empty file the position is always 0.
  const tdir_t count = TIFFNumberOfDirectories(m_tiff);
  m_pageCount = static_cast<WORD>(std::min<tdir_t>(count, 0xFFFF));
  m_added = m_pageCount > 0;
  m_position = m_added ? std::min(m_pageCount, position) : 0;
  return TRUE;
}

// Writes the page's directory and moves it to its place in the chain.
BOOL CQVTiffFile::_EndPage() {
  // libtiff writes the new directory at the end of the chain. It is relinked only when it was
  // meant to go somewhere else. m_restore is cleared on success and on failure alike, so a caller
  // that may still need to undo the page copies it beforehand.
  if (!m_tiff) return FALSE;
  BOOL ok = TIFFWriteDirectory(m_tiff) != 0;
  EnsureClose();
  if (ok && m_added && m_position != m_pageCount) ok = _ChangeDirectoryLink(m_position);
  if (!ok) _RestoreFile();
  m_restore = {};
  return ok;
}

// Used when anything fails between _BeginPage and _EndPage; the file is closed and put back as it
// was.
void CQVTiffFile::_AbandonPage() {
  EnsureClose();
  _RestoreFile();
}

// The length comes from libtiff's client size procedure. It is 0 when nothing is open, which makes
// _ReadStrip reject every strip.
ULONGLONG CQVTiffFile::_FileLength() const {
  return m_tiff ? static_cast<ULONGLONG>(TIFFGetSizeProc(m_tiff)(TIFFClientdata(m_tiff))) : 0;
}

// A strip that does not lie inside the file fails before anything is allocated for it.
BOOL CQVTiffFile::_ReadStrip(DWORD index, std::vector<BYTE>& bytes) {
  // The bounds are checked in this order so that length - offset cannot wrap. For example, with a
  // length of 1000, an offset of 900 and a size of 200, 200 > 100 fails. The 0x7FFFFFFF cap keeps
  // the size inside tmsize_t and DWORD.
  bytes.clear();
  if (!m_tiff || index >= TIFFNumberOfStrips(m_tiff)) return FALSE;
  const uint64_t offset = TIFFGetStrileOffset(m_tiff, index), size = TIFFGetStrileByteCount(m_tiff, index);
  const ULONGLONG length = _FileLength();
  if (size == 0 || size > 0x7FFFFFFF || offset > length || size > length - offset) return FALSE;
  bytes.resize(static_cast<size_t>(size));
  // A page without a compression tag counts as uncompressed.
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(m_tiff, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_OJPEG) {
    // libtiff refuses raw reads of old-style JPEG strips; they are read from the file directly.
    thandle_t handle = TIFFClientdata(m_tiff);
    // The seek must land exactly on the strip offset, and the read must return every byte; a short
    // read fails.
    return TIFFGetSeekProc(m_tiff)(handle, static_cast<toff_t>(offset), SEEK_SET) == offset &&
           TIFFGetReadProc(m_tiff)(handle, bytes.data(), static_cast<tmsize_t>(size)) == static_cast<tmsize_t>(size);
  }
  // A raw read may return fewer bytes than asked for, so the vector is shrunk to what arrived.
  const tmsize_t read = TIFFReadRawStrip(m_tiff, index, bytes.data(), static_cast<tmsize_t>(size));
  if (read <= 0) return FALSE;
  bytes.resize(static_cast<size_t>(read));
  return TRUE;
}

BOOL CQVTiffFile::_ReadFaxG4Strip(WORD page, std::vector<BYTE>& data, int& width, int& height, int& xDpi, int& yDpi,
                                  BOOL& isGroup4, std::string& software) {
  // Every output is cleared first, so callers see zeros on any failure. The result is TRUE only
  // when the strip can be used as stored. isGroup4 reports separately whether the page is Group 4
  // at all, which lets ReadFaxG4Clump tell "not Group 4" apart from "needs coding again". Tags
  // that are missing keep the initial values set below.
  data.clear();
  width = height = xDpi = yDpi = 0;
  isGroup4 = FALSE;
  software.clear();
  if (!_OpenPage("r", page)) return FALSE;
  uint32_t w = 0, h = 0, options = 0;
  uint16_t unit = RESUNIT_INCH, compression = 0, photometric = PHOTOMETRIC_MINISWHITE, fillOrder = FILLORDER_MSB2LSB;
  uint16_t orientation = ORIENTATION_TOPLEFT, bits = 1, samples = 1;
  float value = 0;
  TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &h);
  // These clamped values never pass as stored, because asStored also requires w and h to be at
  // most INT32_MAX.
  width = static_cast<int>(std::min<uint32_t>(w, INT32_MAX));
  height = static_cast<int>(std::min<uint32_t>(h, INT32_MAX));
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &value)) xDpi = InchInt(value, unit);
  if (TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &value)) yDpi = InchInt(value, unit);
  TIFFGetField(m_tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_FILLORDER, &fillOrder);
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // options stays 0 when the tag is absent, which counts as no uncompressed runs.
  TIFFGetField(m_tiff, TIFFTAG_GROUP4OPTIONS, &options);
  const char* text = nullptr;
  if (TIFFGetField(m_tiff, TIFFTAG_SOFTWARE, &text) && text) software = text;
  isGroup4 = compression == COMPRESSION_CCITTFAX4;
  // Only an untiled page of one strip holds the whole page's data. Pages whose set bits are white,
  // that use uncompressed runs, or that are stored turned need their pixels coded again instead.
  const bool asStored = isGroup4 && !TIFFIsTiled(m_tiff) && TIFFNumberOfStrips(m_tiff) == 1 && w > 0 && h > 0 &&
                        w <= INT32_MAX && h <= INT32_MAX && bits == 1 && samples == 1 &&
                        photometric == PHOTOMETRIC_MINISWHITE && (options & GROUP4OPT_UNCOMPRESSED) == 0 &&
                        orientation == ORIENTATION_TOPLEFT;
  BOOL ok = asStored && _ReadStrip(0, data);
  // LSB-first data is bit-reversed, so the bytes handed out are always most significant bit first.
  if (ok && fillOrder == FILLORDER_LSB2MSB) TIFFReverseBits(data.data(), static_cast<tmsize_t>(data.size()));
  // Reading ends here whether or not the strip was usable, after all tags have been read.
  _DoneReading();
  if (!ok) data.clear();
  return ok;
}

// Succeeds only for pages _ReadFaxG4Strip accepts as stored. The bitmap is freed first, so on
// failure it is empty.
BOOL CQVTiffFile::LoadFaxG4Page(WORD page, CQVBitmapHandle& bitmap, BOOL deferDecoding) {
  bitmap.Free();
  std::vector<BYTE> data;
  int width = 0, height = 0, xDpi = 0, yDpi = 0;
  BOOL isGroup4 = FALSE;
  std::string software;
  return _ReadFaxG4Strip(page, data, width, height, xDpi, yDpi, isGroup4, software) &&
         bitmap.LoadFaxG4Page(std::move(data), width, height, xDpi, yDpi, deferDecoding);
}

// The stored Group 4 path is tried first. Any other page goes to the general loader, which reads
// through the open descriptor when m_openFile is set and by path otherwise, with the chosen page
// and JPEG scale.
BOOL CQVTiffFile::DecodeTif(WORD page, CQVBitmapHandle& bitmap, int jpegScale) {
  ReadScope scope(*this);
  if (LoadFaxG4Page(page, bitmap, FALSE)) return TRUE;
  imaging::LoadOptions options;
  options.page = page;
  options.jpegScale = jpegScale;
  const bool loaded = m_openFile ? imaging::LoadOpenFile(_Descriptor(), bitmap.StoreRecordToChange(), options)
                                 : imaging::Load(m_path.GetString(), bitmap.StoreRecordToChange(), options);
  return loaded ? TRUE : FALSE;
}

// Sets the fields a JPEG strip needs from its stream: JPEGTables (the stream's tables, or a
// 4-byte placeholder that the old-style conversion turns into JPEGInterchangeFormat) and the
// chroma subsampling of YCbCr pages, which libtiff requires to match the frame header.
BOOL CQVTiffFile::_SetJpegFields(const BYTE* stream, DWORD size, BOOL setTables) {
  // Fails before any field is set when no frame header is found.
  QVJpegFrame frame;
  if (!QVFindJpegFrame(stream, size, frame)) return FALSE;
  if (setTables) {
    BYTE tables[kMaxTablesSize];
    DWORD tablesSize = 0;
    CQVJpgDataParser parser;
    parser.SetJpgDataPointer(const_cast<BYTE*>(stream), size);
    if (!parser.GetJpegTables(tables, tablesSize) || tablesSize > kMaxTablesSize) return FALSE;
    TIFFSetField(m_tiff, TIFFTAG_JPEGTABLES, static_cast<uint32_t>(tablesSize), tables);
  }
  // Grey frames get no subsampling tag.
  if (frame.photometric == PHOTOMETRIC_YCBCR) {
    TIFFSetField(m_tiff, TIFFTAG_YCBCRSUBSAMPLING, static_cast<uint16_t>(frame.hSampling),
                 static_cast<uint16_t>(frame.vSampling));
  }
  return TRUE;
}

// The whole bitmap is coded as one stream and written as a single strip covering every row. A
// YCbCr photometric yields 3 components; anything else yields 1, which is the grey case.
BOOL CQVTiffFile::_WriteJpegPage(const imaging::Bitmap& bitmap, int photometric, BOOL oldStyle) {
  QVJpegEncodeParams params;
  params.quality = m_jpegQuality;
  if (m_useCustomTables) {
    params.lumaTable = m_lumaTable;
    params.chromaTable = m_chromaTable;
  }
  params.xDpi = bitmap.xResolution;
  // The bitmap's colour order decides whether the encoder reads its 3-byte pixels as R, G, B or as
  // B, G, R.
  params.rgbOrder = bitmap.order == imaging::kOrderRgb || bitmap.order == imaging::kOrderRgbOrGray;
  params.yDpi = bitmap.yResolution;
  std::vector<BYTE> stream;
  if (!QVJpegEncode(bitmap.width, bitmap.height, photometric == PHOTOMETRIC_YCBCR ? 3 : 1, JpegRow,
                    const_cast<imaging::Bitmap*>(&bitmap), params, stream)) {
    return FALSE;
  }
  TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(bitmap.height));
  // For old-style pages the stream's tables are not written; the placeholder below goes in
  // instead. This call is still needed for the YCbCr subsampling.
  if (!_SetJpegFields(stream.data(), static_cast<DWORD>(stream.size()), !oldStyle)) return FALSE;
  if (oldStyle) {
    static const BYTE kPlaceholder[4] = {};
    TIFFSetField(m_tiff, TIFFTAG_JPEGTABLES, static_cast<uint32_t>(4), kPlaceholder);
  }
  // The size is checked before the cast to tmsize_t; a negative result from the raw write means
  // failure.
  return stream.size() <= 0x7FFFFFFF &&
         TIFFWriteRawStrip(m_tiff, 0, stream.data(), static_cast<tmsize_t>(stream.size())) >= 0;
}

// Depths 1, 4, 8 and 24 are accepted. A 24-bit page is written as 3 samples of 8 bits; the other
// depths as one sample of bpp bits.
BOOL CQVTiffFile::EncodeTif(WORD position, CQVBitmapHandle& handle, TagCallback callback, void* context,
                            DWORD compression) {
  EnsureClose();
  const imaging::Bitmap& bitmap = handle.StoreRecord();
  if (!bitmap.IsAllocated() || bitmap.bytesPerLine <= 0) return FALSE;
  const int bpp = bitmap.bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return FALSE;
  const int samples = bpp == 24 ? 3 : 1;

  // Bilevel pages are always written min-is-white, the sense Group 4 data copied between files
  // carries; rows whose palette entry 0 is the darker one are turned round.
  bool invert = false;
  int photometric = PHOTOMETRIC_MINISWHITE;
  const bool grey = bpp != 24 && imaging::IsNormalGrayScale(bitmap);
  if (bpp == 1) {
    if (!bitmap.palette || bitmap.colorCount < 2) return FALSE;
    // The inversion works on whole bytes of the copied row, so pad bits past the width in the last
    // byte are flipped too.
    invert = CompareColors(bitmap.palette[0], bitmap.palette[1]) < 0;
  } else if (bpp != 24) {
    photometric = grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
  }

  // JPEG carries no palette: colour-palette pages take the depth's default instead.
  const bool jpegOk = bpp == 24 || (bpp == 8 && grey);
  // Defaults by depth: 1 bit uses Group 4, 4 bits none, 24 bits or grey JPEG, and an 8-bit palette
  // PackBits. For example, an 8-bit palette page asked for JPEG gets PackBits, and a 4-bit grey
  // page asked for JPEG gets none.
  DWORD defaultCompression = bpp == 1 ? COMPRESSION_CCITTFAX4 : bpp == 4 ? COMPRESSION_NONE
                             : bpp == 24 || grey                ? COMPRESSION_JPEG
                                                                : COMPRESSION_PACKBITS;
  DWORD chosen = compression;
  // The request is replaced when it is the sentinel, when SupportCompressMethod rejects it for
  // this depth, or when it is JPEG for a page JPEG cannot carry.
  if (chosen == kDefaultCompression || !SupportCompressMethod(static_cast<WORD>(bpp), chosen) ||
      ((chosen == COMPRESSION_OJPEG || chosen == COMPRESSION_JPEG) && !jpegOk)) {
    chosen = defaultCompression;
  }
  const bool jpeg = chosen == COMPRESSION_OJPEG || chosen == COMPRESSION_JPEG;
  const bool oldStyle = chosen == COMPRESSION_OJPEG;
  // 24-bit JPEG pages are YCbCr, which also makes _WriteJpegPage code 3 components.
  if (bpp == 24) photometric = jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;

  // Fields can be set only from here on, because _BeginPage opens m_tiff.
  if (!_BeginPage(position)) return FALSE;
  TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap.width));
  TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap.height));
  TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, bpp / samples);
  TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, photometric);
  _SetStandardTags(_Texts().description.c_str());
  SetResolution(m_tiff, bitmap.xResolution, bitmap.yResolution);
  // Each 8-bit component is scaled by 257 to 16 bits, so 255 becomes 65535. Entries past
  // colorCount stay 0.
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    for (int i = 0; i < std::min(bitmap.colorCount, 256); ++i) {
      red[i] = static_cast<uint16_t>(bitmap.palette[i].rgbRed * 257);
      green[i] = static_cast<uint16_t>(bitmap.palette[i].rgbGreen * 257);
      blue[i] = static_cast<uint16_t>(bitmap.palette[i].rgbBlue * 257);
    }
    TIFFSetField(m_tiff, TIFFTAG_COLORMAP, red, green, blue);
  }

  BOOL ok = TRUE;
  if (jpeg) {
    // The callback runs after the standard fields and before any data, so it can add or change
    // tags. A FALSE return abandons the page. In the JPEG branch it runs before _WriteJpegPage
    // sets compression and rows per strip.
    ok = (!callback || callback(this, context)) && _WriteJpegPage(bitmap, photometric, oldStyle);
  } else {
    TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(chosen));
    if (chosen == COMPRESSION_CCITTFAX4) {
      // A Group 4 page is one strip, which is what _ReadFaxG4Strip needs to hand the data out
      // later without coding it again.
      TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(bitmap.height));
    } else {
      // Passing 0 lets libtiff choose its default strip size for the other compressions.
      TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(m_tiff, 0));
    }
    // The horizontal predictor is added to LZW only for 8-bit and 24-bit rows.
    if (chosen == COMPRESSION_LZW && bpp >= 8) TIFFSetField(m_tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    ok = !callback || callback(this, context);
    // Rows go out through a scratch row: the bitmap itself is never changed.
    const size_t rowBytes = (static_cast<size_t>(bitmap.width) * bpp + 7) / 8;
    std::vector<BYTE> row(rowBytes);
    for (int y = 0; ok && y < bitmap.height; ++y) {
      std::memcpy(row.data(), ViewRow(bitmap, y), rowBytes);
      if (invert) {
        for (BYTE& v : row) v = static_cast<BYTE>(~v);
      } else if (bpp == 24 && bitmap.order != imaging::kOrderRgb && bitmap.order != imaging::kOrderRgbOrGray) {
        for (size_t x = 0; x + 2 < rowBytes; x += 3) std::swap(row[x], row[x + 2]);
      }
      // Scanlines are written strictly from top to bottom; ViewRow takes care of bottom-up
      // storage.
      ok = TIFFWriteScanline(m_tiff, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
  }
  if (!ok) {
    _AbandonPage();
    return FALSE;
  }
  // The page's final index is kept for the old-style conversion, which runs after the file is
  // closed.
  const WORD placed = m_position;
  if (!oldStyle) return _EndPage();
  // The conversion to old-style JPEG is part of the page: the page goes again when it fails.
  const Restore restore = m_restore;
  if (!_EndPage()) return FALSE;
  if (PostProcess4OJPEG(placed)) return TRUE;
  m_restore = restore;
  _RestoreFile();
  return FALSE;
}

// Opens at page 0 and leaves the file open. ReadRawData calls follow, and EndReadRawData closes
// the file.
BOOL CQVTiffFile::BeginReadRawData(WORD& pageCount) {
  pageCount = 0;
  if (!_OpenPage("r", 0)) return FALSE;
  pageCount = static_cast<WORD>(std::min<tdir_t>(TIFFNumberOfDirectories(m_tiff), 0xFFFF));
  return TRUE;
}

BOOL CQVTiffFile::ReadRawData(WORD page, BYTE*& data, DWORD& size) {
  data = nullptr;
  size = 0;
  if (!m_tiff || page >= TIFFNumberOfDirectories(m_tiff)) return FALSE;
  // The directory is switched only when the wanted page is not already current.
  if (TIFFCurrentDirectory(m_tiff) != page && !TIFFSetDirectory(m_tiff, page)) return FALSE;
  // Strips of a sound page do not overlap, so together they are never longer than the file.
  const ULONGLONG limit = std::min<ULONGLONG>(_FileLength(), 0x7FFFFFFF);
  std::vector<BYTE> all, strip;
  // Strips are joined in index order as compressed bytes, without tables or tags.
  for (uint32_t i = 0; i < TIFFNumberOfStrips(m_tiff); ++i) {
    if (!_ReadStrip(i, strip) || all.size() + strip.size() > limit) return FALSE;
    all.insert(all.end(), strip.begin(), strip.end());
  }
  return HandOut(all, data, size);
}

BOOL CQVTiffFile::EndReadRawData() {
  if (!m_tiff) return FALSE;
  _DoneReading();
  return TRUE;
}

// Only single-strip JPEG or old-style JPEG pages are read, and a _Producer value of 3 is refused.
// Value 0 goes through _InterchangeClump; other values join the page's JPEGTables to the strip.
BOOL CQVTiffFile::ReadJpegClump(WORD page, BYTE*& data, DWORD& size, int& xDpi, int& yDpi) {
  data = nullptr;
  size = 0;
  xDpi = yDpi = 0;
  if (!_OpenPage("r", page)) return FALSE;
  uint16_t unit = RESUNIT_INCH, compression = 0;
  float value = 0;
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &value)) xDpi = InchInt(value, unit);
  if (TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &value)) yDpi = InchInt(value, unit);
  TIFFGetField(m_tiff, TIFFTAG_COMPRESSION, &compression);
  const char* software = nullptr;
  TIFFGetField(m_tiff, TIFFTAG_SOFTWARE, &software);
  const int producer = _Producer(software ? software : "", "");
  std::vector<BYTE> clump;
  BOOL ok = (compression == COMPRESSION_OJPEG || compression == COMPRESSION_JPEG) && producer != 3 &&
            TIFFNumberOfStrips(m_tiff) == 1 && _ReadStrip(0, clump);
  if (ok && producer == 0) {
    // Other writers' old-style pages: the interchange stream may start before the strip.
    const DWORD ifd = static_cast<DWORD>(TIFFCurrentDirOffset(m_tiff));
    const uint64_t stripOffset = TIFFGetStrileOffset(m_tiff, 0);
    ok = _InterchangeClump(ifd, stripOffset, clump);
  } else if (ok) {
    // Strips written without their tables take them from the page's JPEGTables.
    uint32_t tablesSize = 0;
    void* tables = nullptr;
    // A page without JPEGTables hands out its strip as read.
    if (TIFFGetField(m_tiff, TIFFTAG_JPEGTABLES, &tablesSize, &tables) && tables) {
      QVJoinJpegTables(static_cast<const BYTE*>(tables), tablesSize, clump);
    }
  }
  // Reading ends before the copy is made; the clump is local, so it outlives the close.
  _DoneReading();
  return ok && HandOut(clump, data, size);
}

BOOL CQVTiffFile::ReadFaxG4Clump(WORD page, BYTE*& data, DWORD& size, int& width, int& height, int& xDpi,
                                 int& yDpi) {
  // width, height and the resolutions are set by _ReadFaxG4Strip. A page that is not Group 4
  // fails. When _Producer gives 3, the call returns TRUE with data still null and size 0.
  data = nullptr;
  size = 0;
  // The data is handed out as a Group 4 page writer stores it: one strip, most significant bit
  // first, black runs dark, upright. Pages stored otherwise are coded again from their pixels.
  ReadScope scope(*this);
  std::vector<BYTE> clump;
  BOOL isGroup4 = FALSE;
  std::string software;
  const BOOL asStored = _ReadFaxG4Strip(page, clump, width, height, xDpi, yDpi, isGroup4, software);
  if (!isGroup4) return FALSE;
  if (_Producer(software, "") == 3) return TRUE;
  // The page is decoded, then saved as Group 4 into a global memory block, which is copied and
  // freed. The width and height become those of the decoded bitmap, which the new data describes.
  if (!asStored) {
    CQVBitmapHandle bitmap;
    HGLOBAL block = nullptr;
    DWORD blockSize = 0;
    if (!DecodeTif(page, bitmap) || !bitmap.SaveMemory_FaxG4(&block, &blockSize)) return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    clump.assign(bytes, bytes + blockSize);
    GlobalUnlock(block);
    GlobalFree(block);
    width = bitmap.GetWidth();
    height = bitmap.GetHeight();
  }
  return HandOut(clump, data, size);
}

BOOL CQVTiffFile::WriteFaxG4Clump(WORD position, BYTE* data, DWORD size, int width, int height, int xDpi, int yDpi,
                                  TagCallback callback, void* context) {
  EnsureClose();
  // Input is checked before _BeginPage, so bad arguments never touch the file. The size cap keeps
  // the cast to tmsize_t valid.
  if (!data || size == 0 || size > 0x7FFFFFFF || width <= 0 || height <= 0) return FALSE;
  if (!_BeginPage(position)) return FALSE;
  TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  // The data is stored as given, as one strip min-is-white, so it should be laid out the way
  // ReadFaxG4Clump hands it out.
  TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  _SetStandardTags(_Texts().description.c_str());
  SetResolution(m_tiff, xDpi, yDpi);
  TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  if ((callback && !callback(this, context)) || TIFFWriteRawStrip(m_tiff, 0, data, static_cast<tmsize_t>(size)) < 0) {
    _AbandonPage();
    return FALSE;
  }
  return _EndPage();
}

BOOL CQVTiffFile::WriteJpegClump(WORD position, BYTE* data, DWORD size, int xDpi, int yDpi, TagCallback callback,
                                 void* context) {
  EnsureClose();
  if (!data) return FALSE;
  const BYTE* stream = data;
  DWORD length = size;
  // From here on, stream and length replace data and size for every later call.
  if (!QVSkipToJpegStart(stream, length)) return FALSE;
  // A negative resolution asks for the stream's JFIF density; a resolution of 0 stays unknown and
  // SetResolution leaves it out.
  if (xDpi < 0 || yDpi < 0) QVJfifDensity(stream, length, xDpi, yDpi);
  QVJpegFrame frame;
  if (!QVFindJpegFrame(stream, length, frame)) return FALSE;

  if (!_BeginPage(position)) return FALSE;
  // Size, samples, precision and photometric all come from the frame header, and the stream
  // becomes one strip of the page's full height.
  TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(frame.width));
  TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(frame.height));
  TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, frame.components);
  TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, frame.precision);
  TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, frame.photometric);
  _SetStandardTags(_Texts().description.c_str());
  SetResolution(m_tiff, xDpi, yDpi);
  TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(frame.height));
  TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  // Tables and subsampling are set first, then the callback runs, then the stream is written.
  if (!_SetJpegFields(stream, length, TRUE) || (callback && !callback(this, context)) ||
      TIFFWriteRawStrip(m_tiff, 0, const_cast<BYTE*>(stream), static_cast<tmsize_t>(length)) < 0) {
    _AbandonPage();
    return FALSE;
  }
  return _EndPage();
}

BOOL CQVTiffFile::BeginWriteRawStrip(const tagTiffImageInfo& info) {
  EnsureClose();
  // The page's format is kept so that WriteRawStrip can check every strip against it.
  m_stripInfo = info;
  if (!_BeginPage(info.page)) return FALSE;
  m_stripHeight = 0;
  m_stripIndex = 0;
  // The JPEG tables are taken from the first JPEG strip written.
  m_tablesPending = TRUE;
  TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, info.width);
  TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, info.height);
  TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, info.samplesPerPixel);
  TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, info.bitsPerSample);
  TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, info.photometric);
  _SetStandardTags(_Texts().descriptionMark.c_str());
  TIFFSetField(m_tiff, TIFFTAG_PLANARCONFIG, info.planarConfig);
  TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, info.orientation);
  SetResolution(m_tiff, static_cast<int>(info.xResolution), static_cast<int>(info.yResolution));
  TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, info.rowsPerStrip);
  TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, info.compression);
  return TRUE;
}

// Each strip must match the page's format, and its own height must equal its own rowsPerStrip.
// Strips are written at consecutive indexes in call order, and their heights add up in
// m_stripHeight.
BOOL CQVTiffFile::WriteRawStrip(const tagTiffImageInfo& info, BYTE* data, DWORD size) {
  const tagTiffImageInfo& page = m_stripInfo;
  if (!m_tiff || !data || size == 0 || size > 0x7FFFFFFF || info.height != info.rowsPerStrip ||
      info.width != page.width || info.bitsPerSample != page.bitsPerSample ||
      info.samplesPerPixel != page.samplesPerPixel || info.compression != page.compression ||
      info.orientation != page.orientation || info.planarConfig != page.planarConfig ||
      info.photometric != page.photometric) {
    return FALSE;
  }
  // Only the first JPEG strip sets JPEGTables and subsampling; the tables of later strips are not
  // written.
  if (info.compression == COMPRESSION_JPEG && m_tablesPending) {
    if (!_SetJpegFields(data, size, TRUE)) return FALSE;
    m_tablesPending = FALSE;
  }
  if (TIFFWriteRawStrip(m_tiff, m_stripIndex, data, static_cast<tmsize_t>(size)) < 0) return FALSE;
  m_stripHeight += info.height;
  ++m_stripIndex;
  return TRUE;
}

BOOL CQVTiffFile::EndWriteRawStrip() {
  if (!m_tiff) return FALSE;
  // The page height becomes the rows actually written: three strips of 64 rows give 192, whatever
  // height BeginWriteRawStrip was given.
  TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, m_stripHeight);
  return _EndPage();
}
