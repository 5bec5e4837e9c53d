/*
 * Wraps libtiff to read and change TIFF files, opened either by path or through a duplicate of a
 * caller's descriptor. One TIFF handle, m_tiff, is shared by every operation. While m_readScopes
 * is above zero, read opens of the same file reuse that handle, and _DoneReading closes it only
 * once no scope is left. Tag access follows Begin, Get or Set, then End: the Set path opens for
 * update, and EndSetTagValue rewrites the directory and closes. A process-wide tag extender,
 * installed once by the constructor, makes every opened file know the private byte-array tags.
 * Static helpers map tag names, value widths, colour order and supported compressions.
 */
#include "foundation/imaging/CQVTiffFile.h"

#include "foundation/imaging/QVImagingText.h"
#include "platform/core/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace {

// The system's private tags, all BYTE arrays. libtiff 4.5 reads a custom tag back only when its
// count travels with the value, so every one is declared with a variable count passed as uint32_t;
// fixed sizes (2048 bytes for the stored-image record) are checked by the callers.
const TIFFFieldInfo kPrivateFields[] = {
  { 32932, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 1, 1, const_cast<char*>("Wang") },
  { 33534, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, const_cast<char*>("Quelm33534") },
  { 33535, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, const_cast<char*>("Quelm33535") },
  { 33536, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, const_cast<char*>("Quelm33536") },
  { 65500, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, const_cast<char*>("Tmx65500") },
  { 65501, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, const_cast<char*>("Zuv65501") },
};

// The extender that was installed before ExtendTags; each call passes on to it.
TIFFExtendProc g_previousExtender = nullptr;

// libtiff calls this for every TIFF it opens in the process, so the private tags are known before
// the first directory is read.
void ExtendTags(TIFF* tif) {
  TIFFMergeFieldInfo(tif, kPrivateFields, sizeof(kPrivateFields) / sizeof(kPrivateFields[0]));
  // Other libtiff users in the process keep their own tags.
  if (g_previousExtender) g_previousExtender(tif);
}

void InstallTagExtender() {
  static std::once_flag once;
  // A second install would return ExtendTags itself as the previous extender, and ExtendTags would
  // then call itself without end.
  std::call_once(once, [] { g_previousExtender = TIFFSetTagExtender(ExtendTags); });
}

// Returning 1 tells libtiff that the message was handled, so its global handlers are not called
// either.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TagName {
  WORD tag;
  const char* name;
};

// Searched in order by GetTagName; a tag missing here gets a generic name.
const TagName kTagNames[] = {
  { 254, "SubFileType" }, { 255, "OldSubFileType" }, { 256, "ImageWidth" }, { 257, "ImageLength" },
  { 258, "BitsPerSample" }, { 259, "Compression" }, { 262, "Photometric" }, { 263, "Threshholding" },
  { 264, "CellWidth" }, { 265, "CellLength" }, { 266, "FillOrder" }, { 269, "DocumentName" },
  { 270, "ImageDescription" }, { 271, "Make" }, { 272, "Model" }, { 273, "StripOffsets" },
  { 274, "Orientation" }, { 277, "SamplesPerPixel" }, { 278, "RowsPerStrip" }, { 279, "StripByteCounts" },
  { 280, "MinSampleValue" }, { 281, "MaxSampleValue" }, { 282, "XResolution" }, { 283, "YResolution" },
  { 284, "PlanarConfig" }, { 285, "PageName" }, { 286, "XPosition" }, { 287, "YPosition" },
  { 288, "FreeOffsets" }, { 289, "FreeByteCounts" }, { 290, "GrayResponseUnit" }, { 291, "GrayResponseCurve" },
  { 292, "Group3Options" }, { 293, "Group4Options" }, { 296, "ResolutionUnit" }, { 297, "PageNumber" },
  { 300, "ColorResponseUnit" }, { 301, "TransferFunction" }, { 305, "Software" }, { 306, "DateTime" },
  { 315, "Artist" }, { 316, "HostComputer" }, { 317, "Predictor" }, { 318, "Whitepoint" },
  { 319, "PrimaryChromaticities" }, { 320, "Colormap" }, { 321, "HalftoneHints" }, { 322, "TileWidth" },
  { 323, "TileLength" }, { 324, "TileOffsets" }, { 325, "TileByteCounts" }, { 326, "BadFaxLines" },
  { 327, "CleanFaxData" }, { 328, "ConsecutiveBadFaxLines" }, { 330, "SubIFD" }, { 332, "InkSet" },
  { 333, "InkNames" }, { 334, "NumberOfInks" }, { 336, "DotRange" }, { 337, "TargetPrinter" },
  { 338, "ExtraSamples" }, { 339, "SampleFormat" }, { 340, "SMinSampleValue" }, { 341, "SMaxSampleValue" },
  { 512, "JPEGProcessingMode" }, { 513, "JPEGInterchangeFormat" }, { 514, "JPEGInterchangeFormatLength" },
  { 515, "JPEGRestartInterval" }, { 517, "JPEGLosslessPredictors" }, { 518, "JPEGPointTransform" },
  { 347, "JPEGTables" }, { 519, "JPEGQTables" }, { 520, "JPEGDCTables" }, { 521, "JPEGACTables" },
  { 529, "YCbCrCoefficients" }, { 530, "YCbCrSubsampling" }, { 531, "YCbCrPositioning" },
  { 532, "ReferenceBlackWhite" }, { 32953, "IgReferencePoints (Intergraph)" },
  { 32954, "IgRegionTackPoint (Intergraph)" }, { 32955, "IgRegionWarpCorners (Intergraph)" },
  { 32956, "IgRegionAffine (Intergraph)" }, { 32995, "OBSOLETE Matteing (SGI)" },
  { 32996, "OBSOLETE DataType (SGI)" }, { 32997, "ImageDepth (SGI)" }, { 32998, "TileDepth (SGI)" },
  { 32768, "OLD BOGUS Matteing tag" }, { 33432, "Copyright" }, { 34675, "ICC Profile" },
  { 34750, "JBIG Options" }, { 37439, "StoNits" },
};

}  // namespace

// Each object copies these into its own tables in the constructor; SetJpegTables replaces the
// copies.
const UINT CQVTiffFile::kDefaultChromaTable[64] = {
  12, 24, 24, 24, 27, 33, 39, 48, 24, 24, 26, 30, 34, 40, 47, 55,
  24, 29, 34, 43, 52, 60, 69, 79, 39, 41, 47, 56, 69, 84, 100, 116,
  57, 59, 65, 75, 90, 110, 134, 162, 83, 85, 91, 103, 120, 144, 177, 218,
  119, 121, 129, 143, 164, 194, 236, 255, 172, 175, 185, 203, 230, 255, 255, 255,
};
const UINT CQVTiffFile::kDefaultLumaTable[64] = {
  12, 17, 20, 33, 42, 53, 67, 86, 17, 20, 33, 37, 45, 56, 71, 90,
  20, 33, 39, 46, 55, 67, 83, 103, 33, 37, 46, 59, 72, 86, 103, 125,
  42, 45, 55, 72, 90, 110, 131, 157, 53, 56, 67, 86, 110, 137, 167, 202,
  67, 71, 83, 103, 131, 167, 209, 255, 86, 90, 103, 125, 157, 202, 255, 255,
};

namespace {

// A resolution given per centimetre is turned into one per inch, plus 0.5: 118.11 becomes 300.5.
// Any other unit passes unchanged.
float InchValue(float value, uint16_t unit) {
  return unit == RESUNIT_CENTIMETER ? static_cast<float>(value * 2.54 + 0.5) : value;
}

}  // namespace

struct CQVTiffFile::OpenFile {
  // The object owns a close-on-exec duplicate, so the caller may close its own descriptor. fd is
  // -1 when the duplication fails.
  explicit OpenFile(int original) : fd(::fcntl(original, F_DUPFD_CLOEXEC, 0)) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // libtiff's handle over the file: reads and writes at its own position (pread, pwrite), so that
  // it shares no offset with the directory reader's duplicate.
  static tmsize_t Read(thandle_t self, void* buffer, tmsize_t size) { return Transfer(self, buffer, size, false); }
  static tmsize_t Write(thandle_t self, void* buffer, tmsize_t size) { return Transfer(self, buffer, size, true); }
  // No bound is checked: a seek past the end just sets the position that the next pread or pwrite
  // uses. For example, SEEK_END with offset -8 on a 100-byte file gives 92.
  static toff_t Seek(thandle_t self, toff_t offset, int whence) {
    auto* file = static_cast<OpenFile*>(self);
    const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? Size(self) : 0;
    file->at = base + offset;
    return file->at;
  }
  // The descriptor is not closed here, since _Open hands the same OpenFile to libtiff again on
  // each open; it is closed only when the OpenFile is destroyed.
  static int Close(thandle_t) { return 0; }
  // A failing fstat reports size 0.
  static toff_t Size(thandle_t self) {
    struct stat st {};
    return ::fstat(static_cast<OpenFile*>(self)->fd, &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
  }
  // Returning 0 makes libtiff fall back to Read.
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  // Loops over short transfers and retries after EINTR. An error returns the bytes done so far, or
  // -1 if there were none; a zero-byte result (end of file) stops early. The position advances
  // only by what was transferred.
  static tmsize_t Transfer(thandle_t self, void* buffer, tmsize_t size, bool writing) {
    auto* file = static_cast<OpenFile*>(self);
    auto* bytes = static_cast<char*>(buffer);
    tmsize_t done = 0;
    while (done < size) {
      const ssize_t n = writing ? ::pwrite(file->fd, bytes + done, static_cast<size_t>(size - done), static_cast<off_t>(file->at))
                                : ::pread(file->fd, bytes + done, static_cast<size_t>(size - done), static_cast<off_t>(file->at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return done > 0 ? done : -1;
      if (n == 0) break;
      done += n;
      file->at += static_cast<toff_t>(n);
    }
    return done;
  }

  int fd { -1 };
  toff_t at { 0 };
};

CQVTiffFile::CQVTiffFile() {
  // Installed before any open, so every file this class opens knows the private tags.
  InstallTagExtender();
  std::memcpy(m_chromaTable, kDefaultChromaTable, sizeof(m_chromaTable));
  std::memcpy(m_lumaTable, kDefaultLumaTable, sizeof(m_lumaTable));
  InitFileInfo(m_stripInfo);
  m_stripInfo.producer = 3;
}

const CQVTiffFile::OwnTexts& CQVTiffFile::_Texts() const {
  // Loaded once, on first use, and kept for the object's lifetime.
  if (!m_texts) {
    m_texts = OwnTexts { QVLoadAnsiText(u"STR_PDF_PRODUCTOR"), QVLoadAnsiText(u"STR_TIF_VERSION"),
                         QVLoadAnsiText(u"STR_TIF_IMAGEDESCRIPTION"), QVLoadAnsiText(u"STR_TIF_ARTIST"),
                         QVLoadAnsiText(u"STR_TIF_BLN_IMAGEDESCRIPTION") };
  }
  return *m_texts;
}

CQVTiffFile::~CQVTiffFile() { EnsureClose(); }

void CQVTiffFile::SetFileForOperation(CString path) {
  // Inside a read scope, naming the path that is already open for reading keeps the handle; any
  // other change closes the handle and drops the descriptor.
  if (m_readScopes > 0 && m_reading && !m_openFile && path == m_path) return;
  EnsureClose();
  m_openFile.reset();
  m_path = path;
}

// -1 while the object works by path.
int CQVTiffFile::_Descriptor() const { return m_openFile ? m_openFile->fd : -1; }

void CQVTiffFile::SetFileForOperation(int fd) {
  EnsureClose();
  m_path.Empty();
  m_openFile.reset();
  // A negative descriptor leaves no file, so _Open returns null until another file is set.
  if (fd >= 0) m_openFile = std::make_unique<OpenFile>(fd);
}

// libtiff's messages about this handle go nowhere; allocations are capped so that a damaged
// file cannot ask for gigabytes.
TIFF* CQVTiffFile::_Open(const char* mode) {
  const bool reading = std::strcmp(mode, "r") == 0;
  // Only a read inside a scope reuses the handle; every other mode closes the open handle and
  // opens anew.
  if (m_tiff && m_reading && reading && m_readScopes > 0) return m_tiff;
  EnsureClose();
  // With neither a path nor a usable descriptor there is nothing to open.
  if (m_path.IsEmpty() && (!m_openFile || m_openFile->fd < 0)) return nullptr;
  m_reading = reading;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, 1024 * 1024 * 1024);
  // Files are read rather than mapped: mapping and unmapping a page file costs more than reading it.
  if (m_openFile) {
    // The position is reset because an earlier handle over the same OpenFile may have moved it.
    m_openFile->at = 0;
    m_tiff = TIFFClientOpenExt("open file", mode, m_openFile.get(), &OpenFile::Read, &OpenFile::Write, &OpenFile::Seek,
                               &OpenFile::Close, &OpenFile::Size, &OpenFile::Map, &OpenFile::Unmap, options);
  } else {
    m_tiff = TIFFOpenExt(ResolvePath(m_path.GetString()).c_str(), (std::string(mode) + "m").c_str(), options);
  }
  TIFFOpenOptionsFree(options);
  return m_tiff;
}

// libtiff parses a directory again on every TIFFSetDirectory, even the current one.
BOOL CQVTiffFile::_OpenPage(const char* mode, WORD page) {
  if (!_Open(mode)) return FALSE;
  // The current directory is checked first, so that libtiff does not parse it again. A page
  // libtiff cannot reach closes the handle.
  if (TIFFCurrentDirectory(m_tiff) == page || TIFFSetDirectory(m_tiff, page)) return TRUE;
  EnsureClose();
  return FALSE;
}

BOOL CQVTiffFile::IsTiffFile() {
  // libtiff accepts only files whose header it can read, so success to open is taken as the
  // answer.
  const BOOL ok = _Open("r") != nullptr;
  _DoneReading();
  return ok;
}

void CQVTiffFile::_DoneReading() {
  // Inside a read scope the handle stays open for the next read.
  if (m_readScopes == 0) EnsureClose();
}

// Returns whether there was a handle to close.
BOOL CQVTiffFile::EnsureClose() {
  if (!m_tiff) return FALSE;
  TIFFClose(m_tiff);
  m_tiff = nullptr;
  return TRUE;
}

// info.page, rowsPerStrip, photometric and planarConfig are not reset, so the page the caller
// asked for survives into GetTiffImageInfo.
void CQVTiffFile::InitFileInfo(tagTiffImageInfo& info) {
  info.multipage = FALSE;
  info.producer = 3;
  info.pageCount = 0;
  info.width = info.height = 0;
  info.bitsPerSample = info.samplesPerPixel = info.compression = info.orientation = 1;
  info.xResolution = info.yResolution = 0;
  info.ifdOffset = 0;
}

int CQVTiffFile::_Producer(const std::string& software, const std::string& description) const {
  std::string own = QVLoadAnsiText(u"STR_TIF_SOFTWARE");
  // The fallback applies when the resource text is empty.
  if (own.empty()) own = "Brisk lane";
  // Software text that contains this object's own text gives 1, or 2 when the description also
  // holds the description mark. Otherwise the marker "xLMR" gives 0, and anything else gives 3.
  if (software.find(own) != std::string::npos) {
    return description.find(_Texts().descriptionMark) == std::string::npos ? 1 : 2;
  }
  return software.find("xLMR") != std::string::npos ? 0 : 3;
}

BOOL CQVTiffFile::GetTiffImageInfo(tagTiffImageInfo& info) {
  InitFileInfo(info);
  if (!_Open("r")) return FALSE;
  const tdir_t count = TIFFNumberOfDirectories(m_tiff);
  // The count is capped at 0xFFFF to fit a WORD. A requested page beyond the last falls back to
  // page 0.
  info.pageCount = static_cast<WORD>(count > 0xFFFF ? 0xFFFF : count);
  info.multipage = count > 1;
  if (info.page >= count) info.page = 0;
  if (TIFFCurrentDirectory(m_tiff) != info.page && !TIFFSetDirectory(m_tiff, info.page)) {
    EnsureClose();
    return FALSE;
  }
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  // A tag that is absent leaves the value set by InitFileInfo.
  if (TIFFGetField(m_tiff, TIFFTAG_COMPRESSION, &u16)) info.compression = u16;
  if (TIFFGetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &u16)) info.samplesPerPixel = u16;
  if (TIFFGetField(m_tiff, TIFFTAG_BITSPERSAMPLE, &u16)) info.bitsPerSample = u16;
  if (TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &u32)) info.height = u32;
  if (TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &u32)) info.width = u32;
  if (TIFFGetField(m_tiff, TIFFTAG_ORIENTATION, &u16)) info.orientation = u16;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  float value = 0;
  if (TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &value)) info.xResolution = InchValue(value, unit);
  if (TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &value)) info.yResolution = InchValue(value, unit);
  if (TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ROWSPERSTRIP, &u32)) info.rowsPerStrip = u32;
  if (TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &u16)) info.photometric = u16;
  if (TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PLANARCONFIG, &u16)) info.planarConfig = u16;
  const char* software = nullptr;
  const char* description = nullptr;
  TIFFGetField(m_tiff, TIFFTAG_SOFTWARE, &software);
  TIFFGetField(m_tiff, TIFFTAG_IMAGEDESCRIPTION, &description);
  info.producer = _Producer(software ? software : "", description ? description : "");
  // The directory offset is kept in 32 bits.
  info.ifdOffset = static_cast<DWORD>(TIFFCurrentDirOffset(m_tiff));
  _DoneReading();
  return TRUE;
}

BOOL CQVTiffFile::BeginGetTagValue(WORD page) { return _OpenPage("r", page); }

// The variable arguments go straight to TIFFVGetField, so their types must be the ones libtiff
// uses for that tag; a private tag takes a uint32_t count pointer before the value pointer.
// Returns 0 when no page is open.
int CQVTiffFile::GetTifTagValue(DWORD tag, ...) {
  if (!m_tiff) return 0;
  va_list args;
  va_start(args, tag);
  const int result = TIFFVGetField(m_tiff, tag, args);
  va_end(args);
  return result;
}

BOOL CQVTiffFile::EndGetTagValue() {
  if (!m_tiff) return FALSE;
  // The handle stays open while a read scope is active.
  _DoneReading();
  return TRUE;
}

BOOL CQVTiffFile::BeginSetTagValue(WORD page) { return _OpenPage("r+", page); }

int CQVTiffFile::SetTifTagValue(DWORD tag, ...) {
  if (!m_tiff) return 0;
  va_list args;
  va_start(args, tag);
  const int result = TIFFVSetField(m_tiff, tag, args);
  va_end(args);
  return result;
}

BOOL CQVTiffFile::EndSetTagValue() {
  if (!m_tiff) return FALSE;
  // The handle is closed even when the rewrite fails, and closing writes out what libtiff still
  // holds.
  const BOOL ok = TIFFRewriteDirectory(m_tiff) != 0;
  EnsureClose();
  return ok;
}


BOOL CQVTiffFile::UpdateTagValueInPlace(WORD page, DWORD tag, WORD type, DWORD count, void* value) {
  DWORD offset = 0;
  // Both the search for the page's directory and the patch must succeed.
  return _FindIfdOffset(page, offset) && _UpdateTagValue(offset, tag, type, count, value);
}

BOOL CQVTiffFile::GetTagList(WORD page, DWORD& nextIfd, CArray<tagTiffTagInfo>& tags) {
  // nextIfd is set to 0 first, so a failure leaves it at 0.
  nextIfd = 0;
  DWORD offset = 0;
  return _FindIfdOffset(page, offset) && _ReadTagsInDir(offset, nextIfd, tags);
}

BOOL CQVTiffFile::GetTagList(DWORD ifdOffset, DWORD& nextIfd, CArray<tagTiffTagInfo>& tags) {
  nextIfd = 0;
  // Needs a path or a descriptor; the offset itself is not checked here.
  if (m_path.IsEmpty() && !m_openFile) return FALSE;
  return _ReadTagsInDir(ifdOffset, nextIfd, tags);
}

void CQVTiffFile::FreeTagInfoArray(CArray<tagTiffTagInfo>& tags) {
  for (INT_PTR i = 0; i < tags.GetSize(); ++i) {
    // Only entries larger than 4 bytes have their data freed; every entry's pointer is cleared
    // either way.
    if (tags[i].size > 4) free(tags[i].data);
    tags[i].data = nullptr;
  }
  tags.RemoveAll();
  tags.FreeExtra();
}

CString CQVTiffFile::GetTagName(WORD tag) {
  for (const TagName& row : kTagNames) {
    if (row.tag == tag) return CString::FromUtf8(row.name);
  }
  CString text;
  // An unknown tag such as 40000 gives "Tag 40000".
  text.Format(u"Tag %d", static_cast<int>(tag));
  return text;
}

BOOL CQVTiffFile::IsPrivateTag(DWORD tag) {
  // Matches only the tags of the private field table.
  for (const TIFFFieldInfo& field : kPrivateFields) {
    if (field.field_tag == tag) return TRUE;
  }
  return FALSE;
}

int CQVTiffFile::GetDataWidth(WORD type) {
  static constexpr int kWidths[13] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };
  // The table is indexed by field type: type 3 gives 2 bytes and type 5 gives 8. Type 0 and any
  // type from 13 up give 0.
  return type < 13 ? kWidths[type] : 0;
}

int CQVTiffFile::CompareColors(const RGBQUAD& a, const RGBQUAD& b) {
  // Brightness as a weighted sum in 1024ths; the sign of the difference orders the two colours.
  // White against black gives (306 + 601 + 117) * 255 / 1024 - 0 = 255.
  const int la = (306 * a.rgbRed + 601 * a.rgbGreen + 117 * a.rgbBlue) / 1024;
  const int lb = (306 * b.rgbRed + 601 * b.rgbGreen + 117 * b.rgbBlue) / 1024;
  return la - lb;
}

BOOL CQVTiffFile::SupportCompressMethod(WORD bitsPerPixel, DWORD compression) {
  // The numbers are TIFF Compression values. 32773 is allowed for 1 and 8 bits but not for 24, so
  // (24, 32773) gives FALSE; any depth other than 1, 8 or 24 gives FALSE.
  switch (bitsPerPixel) {
    case 1:
      return compression == 1 || compression == 2 || compression == 3 || compression == 4 || compression == 5 ||
             compression == 32773;
    case 8: return compression == 1 || compression == 5 || compression == 6 || compression == 7 || compression == 32773;
    case 24: return compression == 1 || compression == 5 || compression == 6 || compression == 7;
    default: return FALSE;
  }
}

BOOL CQVTiffFile::SetJpegTables(const UINT* chroma, const UINT* luma) {
  // When either table is null, nothing is copied and the custom flag stays as it was.
  if (!chroma || !luma) return FALSE;
  std::memcpy(m_chromaTable, chroma, sizeof(m_chromaTable));
  std::memcpy(m_lumaTable, luma, sizeof(m_lumaTable));
  m_useCustomTables = TRUE;
  return TRUE;
}
