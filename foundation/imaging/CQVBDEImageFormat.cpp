#include "foundation/imaging/CQVBDEImageFormat.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVJpgDataParser.h"
#include "foundation/imaging/QVJpegStream.h"
#include "foundation/util/CDPXBuffer.h"
#include "platform/core/CAtomicFile.h"
#include "platform/core/beneath.h"
#include "platform/core/globalmem.h"
#include "platform/core/paths.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/File.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

IMPLEMENT_DYNCREATE(CQVBDEImageFormat, CObject)

namespace {

constexpr DWORD kInfoSize = 576;
constexpr int kKindNone = 2, kKindJpeg = 3, kKindG4 = 4;

void Put32(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}

DWORD Get32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

int WriteInfoTag(CQVTiffFile* file, void* context) {
  auto* value = static_cast<std::vector<BYTE>*>(context);
  return file->SetTifTagValue(65501, static_cast<uint32_t>(value->size()), value->data());
}

bool FileExists(LPCWSTR path) { return ::access(ResolvePath(path).c_str(), F_OK) == 0; }

// TIFF compressions.
constexpr WORD kOldStyleJpeg = 6;
constexpr WORD kJpeg = 7;

// JPEG mode: pages whose first strip is a complete JPEG stream of a known producer.
bool IsJpegMode(const tagTiffImageInfo& info) {
  return (info.producer == 0 && info.compression == kOldStyleJpeg) || (info.producer == 1 && info.compression == kJpeg);
}

bool IsReduction(int scale) { return scale == 2 || scale == 4 || scale == 8; }

// The page's width and height as shown: orientations 5 to 8 turn it a quarter.
CSize ShownSize(const tagTiffImageInfo& info) {
  const bool turned = info.orientation >= 5 && info.orientation <= 8;
  return CSize(static_cast<int>(turned ? info.height : info.width), static_cast<int>(turned ? info.width : info.height));
}

// A page decoded for a reduced load becomes width / scale by height / scale of the page as shown.
// The JPEG decoder reduces on the way and rounds up, so that at most the last row and column,
// the remains of the page's partial blocks, go; a page it did not reduce is resized.
BOOL ReduceDecoded(CQVBitmapHandle& bitmap, const tagTiffImageInfo& info, int scale) {
  const CSize shown = ShownSize(info);
  const int width = std::max(1, shown.cx / scale), height = std::max(1, shown.cy / scale);
  const int extraColumns = bitmap.GetWidth() - width, extraRows = bitmap.GetHeight() - height;
  if (extraColumns == 0 && extraRows == 0) return TRUE;
  if (extraColumns < 0 || extraColumns > 1 || extraRows < 0 || extraRows > 1) return bitmap.Resize(width, height, 0);
  CQVBitmapHandle cut;
  return cut.Create(bitmap, CRect(0, 0, width, height)) && bitmap.Attach(cut);
}

}  // namespace

QVBDEIMAGEINFO::QVBDEIMAGEINFO() {
  std::memcpy(chromaTable, CQVTiffFile::kDefaultChromaTable, sizeof(chromaTable));
  std::memcpy(lumaTable, CQVTiffFile::kDefaultLumaTable, sizeof(lumaTable));
}

void CQVBDEImageFormat::SerializeInfo(const QVBDEIMAGEINFO& info, BYTE* bytes) {
  std::memset(bytes, 0, kInfoSize);
  const int fields[7] = { info.reserved0, info.width, info.height, info.xDpi, info.yDpi, info.compression, info.reserved24 };
  for (int i = 0; i < 7; ++i) Put32(bytes + 4 * i, static_cast<DWORD>(fields[i]));
  Put32(bytes + 28, static_cast<DWORD>(info.customTables));
  for (int i = 0; i < 64; ++i) {
    Put32(bytes + 32 + 4 * i, info.chromaTable[i]);
    Put32(bytes + 288 + 4 * i, info.lumaTable[i]);
  }
  std::memcpy(bytes + 544, info.reserved544, sizeof(info.reserved544));
}

void CQVBDEImageFormat::DeserializeInfo(const BYTE* bytes, QVBDEIMAGEINFO& info) {
  int* fields[7] = { &info.reserved0, &info.width, &info.height, &info.xDpi, &info.yDpi, &info.compression, &info.reserved24 };
  for (int i = 0; i < 7; ++i) *fields[i] = static_cast<int>(Get32(bytes + 4 * i));
  info.customTables = static_cast<BOOL>(Get32(bytes + 28));
  for (int i = 0; i < 64; ++i) {
    info.chromaTable[i] = Get32(bytes + 32 + 4 * i);
    info.lumaTable[i] = Get32(bytes + 288 + 4 * i);
  }
  std::memcpy(info.reserved544, bytes + 544, sizeof(info.reserved544));
  info.extraData = nullptr;
}

// The tag value that holds the record and its extra data; FALSE for extra data out of bounds.
BOOL CQVBDEImageFormat::_TagValue(const QVBDEIMAGEINFO& info, std::vector<BYTE>& value) {
  value.assign(kTagValueSize, 0);
  SerializeInfo(info, value.data());
  if (!info.extraData) return TRUE;
  const SIZE_T extra = GlobalSize(info.extraData);
  if (extra < 1 || extra > kMaxExtraData) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(info.extraData));
  if (!bytes) return FALSE;
  Put32(value.data() + kInfoSize, static_cast<DWORD>(extra));
  std::memcpy(value.data() + kInfoSize + 4, bytes, extra);
  GlobalUnlock(info.extraData);
  return TRUE;
}

// Writes the page as the first page of the new file set for operation on m_tiff.
BOOL CQVBDEImageFormat::_Encode(CQVBitmapHandle* bitmap, const void* data, DWORD size, QVBDEIMAGEINFO* info) {
  std::vector<BYTE> value;
  if (info && !_TagValue(*info, value)) return FALSE;
  CQVTiffFile::TagCallback callback = info ? WriteInfoTag : nullptr;
  void* context = info ? &value : nullptr;
  BOOL ok = FALSE;
  if (bitmap) {
    const int bpp = bitmap->GetBitsPerPixel();
    DWORD compression = 0;
    if (!info) {
      compression = bpp == 1 ? 4 : 7;
      ok = bpp == 1 || bpp == 8 || bpp == 24;
      m_tiff.SetJpegQuality(75);
    } else {
      ok = info->compression == kKindNone || info->compression == kKindJpeg || info->compression == kKindG4;
      compression = info->compression == kKindNone ? 1 : info->compression == kKindJpeg ? 7 : 4;
      if (ok && info->customTables) ok = m_tiff.SetJpegTables(info->chromaTable, info->lumaTable);
    }
    ok = ok && m_tiff.EncodeTif(0, *bitmap, callback, context, compression);
  } else if (info && data && size > 0) {
    if (info->compression == kKindJpeg) {
      ok = m_tiff.WriteJpegClump(0, static_cast<BYTE*>(const_cast<void*>(data)), size, info->xDpi, info->yDpi, callback,
                                 context);
    } else if (info->compression == kKindG4) {
      ok = m_tiff.WriteFaxG4Clump(0, static_cast<BYTE*>(const_cast<void*>(data)), size, info->width, info->height,
                                  info->xDpi, info->yDpi, callback, context);
    }
  }
  m_tiff.EnsureClose();
  return ok;
}

// The page goes into a new file beside the target, which replaces the target only when it is
// complete and on the disk (see CAtomicFile).
BOOL CQVBDEImageFormat::_Write(LPCWSTR path, CQVBitmapHandle* bitmap, const void* data, DWORD size, QVBDEIMAGEINFO* info) {
  if (!path || !*path) return FALSE;
  CAtomicFile file;
  if (!file.Open(path)) return FALSE;
  // The library writes the file opened for it, never a path.
  m_tiff.SetFileForOperation(static_cast<int>(file.m_hFile));
  const BOOL ok = _Encode(bitmap, data, size, info);
  m_tiff.SetFileForOperation(-1);
  if (!ok) {
    file.Abort();
    return FALSE;
  }
  return file.Commit();
}

// The same in an open folder: the new file is made beside the name and renamed over it, so that
// a link standing at the name is replaced, never written through.
BOOL CQVBDEImageFormat::_Write(int folder, const std::string& name, CQVBitmapHandle* bitmap, const void* data, DWORD size,
                               QVBDEIMAGEINFO* info) {
  if (folder < 0 || name.empty()) return FALSE;
  beneath::Replacement file(folder, name);
  if (file.Get() < 0) return FALSE;
  m_tiff.SetFileForOperation(file.Get());
  const BOOL ok = _Encode(bitmap, data, size, info);
  m_tiff.SetFileForOperation(-1);
  return ok && file.Commit();
}

BOOL CQVBDEImageFormat::CreateImage(LPCWSTR path, CQVBitmapHandle& bitmap) {
  CQVBDEImageFormat format;
  return format._Write(path, &bitmap, nullptr, 0, nullptr);
}

BOOL CQVBDEImageFormat::CreateImage(LPCWSTR path, CQVBitmapHandle& bitmap, QVBDEIMAGEINFO& info) {
  CQVBDEImageFormat format;
  return format._Write(path, &bitmap, nullptr, 0, &info);
}

BOOL CQVBDEImageFormat::CreateImage(LPCWSTR path, void* data, DWORD size, QVBDEIMAGEINFO& info) {
  CQVBDEImageFormat format;
  return format._Write(path, nullptr, data, size, &info);
}

BOOL CQVBDEImageFormat::CreateImage(int folder, const std::string& name, CQVBitmapHandle& bitmap) {
  CQVBDEImageFormat format;
  return format._Write(folder, name, &bitmap, nullptr, 0, nullptr);
}

BOOL CQVBDEImageFormat::CreateImage(int folder, const std::string& name, CQVBitmapHandle& bitmap, QVBDEIMAGEINFO& info) {
  CQVBDEImageFormat format;
  return format._Write(folder, name, &bitmap, nullptr, 0, &info);
}

BOOL CQVBDEImageFormat::CreateImage(int folder, const std::string& name, void* data, DWORD size, QVBDEIMAGEINFO& info) {
  CQVBDEImageFormat format;
  return format._Write(folder, name, nullptr, data, size, &info);
}

namespace {

// A box that a JPEG page of more than mostBytes decoded is fitted into (LoadImageToFit).
struct FitBox {
  int width;
  int height;
  long long mostBytes;
};

// The largest of 2, 4 and 8 that keeps the page at least as large as fitted to the box, for a
// JPEG page too large to keep whole; 1 for any other page.
int FittingScale(const tagTiffImageInfo& info, const FitBox& box) {
  int scale = 1;
  const CSize shown = ShownSize(info);
  if (box.width > 0 && box.height > 0 && (info.compression == kOldStyleJpeg || info.compression == kJpeg) &&
      shown.cx > 0 && shown.cy > 0 && static_cast<long long>(info.width) * info.height * info.samplesPerPixel > box.mostBytes) {
    const double fitted = std::min(box.width / static_cast<double>(shown.cx), box.height / static_cast<double>(shown.cy));
    while (scale < 8 && 2 * scale * fitted <= 1) scale *= 2;
  }
  return scale;
}

// Loads the file's page at `scale`, or at the scale that fits it to `box` where one is given, in
// one opening of the file.
BOOL LoadPage(CQVTiffFile& tiff, CQVBitmapHandle& bitmap, int scale, long long mostPixels, const FitBox* box) {
  CQVTiffFile::ReadScope scope(tiff);
  // A Group 4 page as stored (never reduced to fit a box) is taken with one opening of the file,
  // its pixels not yet made; other pages need the info.
  if (!IsReduction(scale) && tiff.LoadFaxG4Page(0, bitmap, TRUE)) {
    if (static_cast<long long>(bitmap.GetWidth()) * bitmap.GetHeight() <= mostPixels) return TRUE;
    bitmap.Free();
    return FALSE;
  }
  tagTiffImageInfo info;
  if (!tiff.GetTiffImageInfo(info) || static_cast<long long>(info.width) * info.height > mostPixels) return FALSE;
  if (box) scale = FittingScale(info, *box);
  const bool reduced = IsReduction(scale);
  BOOL ok = FALSE;
  if (IsJpegMode(info)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    int xDpi = 0, yDpi = 0;
    if (tiff.ReadJpegClump(0, data, size, xDpi, yDpi)) {
      imaging::LoadOptions options;
      options.jpegScale = reduced ? scale : 1;
      ok = imaging::LoadMemory(data, size, bitmap.StoreRecordToChange(), options) && bitmap.GetWidth() > 0 &&
           bitmap.GetHeight() > 0;
      bitmap.SetXDPI(xDpi);
      bitmap.SetYDPI(yDpi);
    }
    std::free(data);
  } else {
    ok = tiff.DecodeTif(0, bitmap, reduced ? scale : 1) && bitmap.GetWidth() > 0 && bitmap.GetHeight() > 0;
    if (ok && reduced) ok = ReduceDecoded(bitmap, info, scale);
  }
  if (!ok) bitmap.Free();
  return ok;
}

BOOL LoadPage(LPCWSTR path, CQVBitmapHandle& bitmap, int scale, long long mostPixels, const FitBox* box) {
  bitmap.Free();
  if (!path || !FileExists(path)) return FALSE;
  CQVTiffFile tiff;
  tiff.SetFileForOperation(path);
  return LoadPage(tiff, bitmap, scale, mostPixels, box);
}

BOOL LoadPage(int fd, CQVBitmapHandle& bitmap, int scale, long long mostPixels, const FitBox* box) {
  bitmap.Free();
  if (fd < 0) return FALSE;
  CQVTiffFile tiff;
  tiff.SetFileForOperation(fd);
  return LoadPage(tiff, bitmap, scale, mostPixels, box);
}

BOOL PageSize(CQVTiffFile& tiff, int& width, int& height, int& bitsPerPixel) {
  tagTiffImageInfo info;
  if (!tiff.GetTiffImageInfo(info)) return FALSE;
  width = static_cast<int>(info.width);
  height = static_cast<int>(info.height);
  bitsPerPixel = info.samplesPerPixel * info.bitsPerSample;
  return TRUE;
}

}  // namespace

BOOL CQVBDEImageFormat::LoadImage(LPCWSTR path, CQVBitmapHandle& bitmap, int scale, long long mostPixels) {
  return LoadPage(path, bitmap, scale, mostPixels, nullptr);
}

BOOL CQVBDEImageFormat::LoadImage(int fd, CQVBitmapHandle& bitmap, int scale, long long mostPixels) {
  return LoadPage(fd, bitmap, scale, mostPixels, nullptr);
}

BOOL CQVBDEImageFormat::LoadImageToFit(LPCWSTR path, CQVBitmapHandle& bitmap, int width, int height, long long mostBytes,
                                       long long mostPixels) {
  const FitBox box { width, height, mostBytes };
  return LoadPage(path, bitmap, 1, mostPixels, &box);
}

BOOL CQVBDEImageFormat::LoadImageToFit(int fd, CQVBitmapHandle& bitmap, int width, int height, long long mostBytes,
                                       long long mostPixels) {
  const FitBox box { width, height, mostBytes };
  return LoadPage(fd, bitmap, 1, mostPixels, &box);
}

BOOL CQVBDEImageFormat::LoadImageInfo(LPCWSTR path, int& width, int& height, int& bitsPerPixel) {
  if (!path || !FileExists(path)) return FALSE;
  CQVTiffFile tiff;
  tiff.SetFileForOperation(path);
  return PageSize(tiff, width, height, bitsPerPixel);
}

BOOL CQVBDEImageFormat::LoadImageInfo(int fd, int& width, int& height, int& bitsPerPixel) {
  if (fd < 0) return FALSE;
  CQVTiffFile tiff;
  tiff.SetFileForOperation(fd);
  return PageSize(tiff, width, height, bitsPerPixel);
}

BOOL CQVBDEImageFormat::_ReadTag(std::vector<BYTE>& value) {
  value.clear();
  if (!m_tiff.BeginGetTagValue(0)) return FALSE;
  uint32_t count = 0;
  void* data = nullptr;
  if (m_tiff.GetTifTagValue(65501, &count, &data) && data && count == kTagValueSize) {
    value.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + count);
  }
  m_tiff.EndGetTagValue();
  return !value.empty() && Get32(value.data() + kInfoSize) <= kMaxExtraData;
}

BOOL CQVBDEImageFormat::_LoadInfo(QVBDEIMAGEINFO& info, BOOL withExtraData) {
  CQVTiffFile::ReadScope scope(m_tiff);
  std::vector<BYTE> value;
  if (!_ReadTag(value)) return FALSE;
  DeserializeInfo(value.data(), info);
  const DWORD extra = Get32(value.data() + kInfoSize);
  tagTiffImageInfo page;
  if (!m_tiff.GetTiffImageInfo(page)) return FALSE;
  if (IsJpegMode(page)) {
    // The tables of the stored stream are the ones in use.
    if (!_ReadJpegTables(info.chromaTable, info.lumaTable)) return FALSE;
    info.customTables = TRUE;
  }
  if (withExtraData && extra > 0) {
    info.extraData = GlobalAlloc(GMEM_MOVEABLE, extra);
    BYTE* bytes = info.extraData ? static_cast<BYTE*>(GlobalLock(info.extraData)) : nullptr;
    if (!bytes) return FALSE;
    std::memcpy(bytes, value.data() + kInfoSize + 4, extra);
    GlobalUnlock(info.extraData);
  }
  return TRUE;
}

BOOL CQVBDEImageFormat::LoadImageInfo(LPCWSTR path, QVBDEIMAGEINFO& info, BOOL withExtraData) {
  if (!path || !FileExists(path)) return FALSE;
  CQVBDEImageFormat format;
  format.m_tiff.SetFileForOperation(path);
  return format._LoadInfo(info, withExtraData);
}

BOOL CQVBDEImageFormat::LoadImageInfo(int fd, QVBDEIMAGEINFO& info, BOOL withExtraData) {
  if (fd < 0) return FALSE;
  CQVBDEImageFormat format;
  format.m_tiff.SetFileForOperation(fd);
  return format._LoadInfo(info, withExtraData);
}

BOOL CQVBDEImageFormat::_UpdateInfo(QVBDEIMAGEINFO& info) {
  std::vector<BYTE> value;
  if (!_ReadTag(value)) return FALSE;
  SerializeInfo(info, value.data());
  if (info.extraData) {
    const SIZE_T extra = GlobalSize(info.extraData);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(info.extraData));
    if (extra < 1 || extra > kMaxExtraData || !bytes) return FALSE;
    std::fill(value.begin() + kInfoSize, value.end(), 0);
    Put32(value.data() + kInfoSize, static_cast<DWORD>(extra));
    std::memcpy(value.data() + kInfoSize + 4, bytes, extra);
    GlobalUnlock(info.extraData);
  }
  return m_tiff.UpdateTagValueInPlace(0, 65501, 1, kTagValueSize, value.data());
}

BOOL CQVBDEImageFormat::UpdateImageInfo(LPCWSTR path, QVBDEIMAGEINFO& info) {
  if (!path || !FileExists(path)) return FALSE;
  CQVBDEImageFormat format;
  format.m_tiff.SetFileForOperation(path);
  return format._UpdateInfo(info);
}

BOOL CQVBDEImageFormat::UpdateImageInfo(int fd, QVBDEIMAGEINFO& info) {
  if (fd < 0) return FALSE;
  CQVBDEImageFormat format;
  format.m_tiff.SetFileForOperation(fd);
  return format._UpdateInfo(info);
}

BOOL CQVBDEImageFormat::UpdateImage(LPCWSTR path, CQVBitmapHandle& bitmap) {
  if (bitmap.IsEmpty() || !path) return FALSE;
  CString trimmed(path);
  if (trimmed.Trim().IsEmpty()) return FALSE;
  if (!FileExists(path)) return CreateImage(path, bitmap);
  QVBDEIMAGEINFO info;
  if (!LoadImageInfo(path, info, TRUE)) return FALSE;
  const BOOL ok = CreateImage(path, bitmap, info);
  if (info.extraData) GlobalFree(info.extraData);
  return ok;
}

BOOL CQVBDEImageFormat::UpdateImage(int folder, const std::string& name, CQVBitmapHandle& bitmap) {
  if (bitmap.IsEmpty() || folder < 0 || name.empty()) return FALSE;
  // The record comes from the file at the name, opened once and never through a link: a link
  // there, or a pipe, is no page of the folder, and its record is never taken over.
  const beneath::Descriptor old(beneath::OpenFileAt(folder, name));
  if (!old) return errno == ENOENT && CreateImage(folder, name, bitmap);
  QVBDEIMAGEINFO info;
  if (!LoadImageInfo(old.Get(), info, TRUE)) return FALSE;
  const BOOL ok = CreateImage(folder, name, bitmap, info);
  if (info.extraData) GlobalFree(info.extraData);
  return ok;
}

BOOL CQVBDEImageFormat::_ReadJpegTables(UINT* chroma, UINT* luma) {
  if (!chroma || !luma) return FALSE;
  BYTE* data = nullptr;
  DWORD size = 0;
  int x = 0, y = 0;
  BOOL ok = m_tiff.ReadJpegClump(0, data, size, x, y);
  if (ok) {
    CQVJpgDataParser parser;
    parser.SetJpgDataPointer(data, size);
    ok = parser.GetQtTable(chroma, 1, TRUE) && parser.GetQtTable(luma, 0, TRUE);
  }
  std::free(data);
  return ok;
}

BOOL CQVBDEImageFormat::LoadJpegTables(LPCWSTR path, UINT* chroma, UINT* luma) {
  if (!path || !FileExists(path)) return FALSE;
  CQVBDEImageFormat format;
  format.m_tiff.SetFileForOperation(path);
  return format._ReadJpegTables(chroma, luma);
}

BOOL CQVBDEImageFormat::LoadJpegBuffer(LPCWSTR path, CDPXGMemBuffer& buffer) {
  buffer.Free();
  if (!path || !FileExists(path)) return FALSE;
  CQVTiffFile tiff;
  tiff.SetFileForOperation(path);
  BYTE* data = nullptr;
  DWORD size = 0;
  int x = 0, y = 0;
  BOOL ok = tiff.ReadJpegClump(0, data, size, x, y) && size > 0;
  BYTE* bytes = ok ? buffer.AllocAndLock(size) : nullptr;
  if (bytes) {
    std::memcpy(bytes, data, size);
    buffer.Unlock();
  } else {
    buffer.Free();
    ok = FALSE;
  }
  std::free(data);
  return ok;
}

BOOL CQVBDEImageFormat::SaveJpegBuffer(LPCWSTR path, CDPXGMemBuffer& buffer) {
  const BYTE* bytes = buffer.GetSize() > 0 ? buffer.Lock() : nullptr;
  if (!bytes) return FALSE;
  const BYTE* stream = bytes;
  DWORD size = buffer.GetSize();
  BOOL ok = QVSkipToJpegStart(stream, size);
  if (ok) {
    // The record says what the page holds, so that later updates of the pixels keep it JPEG.
    QVBDEIMAGEINFO info;
    info.compression = kKindJpeg;
    QVJfifDensity(stream, size, info.xDpi, info.yDpi);
    CQVBDEImageFormat format;
    ok = format._Write(path, nullptr, stream, size, &info);
  }
  buffer.Unlock();
  return ok;
}
