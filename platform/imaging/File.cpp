#include "platform/imaging/File.h"

#include "platform/core/CAtomicFile.h"
#include "platform/core/globalmem.h"
#include "platform/core/paths.h"
#include "platform/imaging/Color.h"
#include "platform/imaging/TiffStream.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/dibstorage.h"
#include "platform/imaging/pixels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

namespace imaging {

namespace {

// A file opened by its path for one call, closed again when the call is done. Without waiting: a
// pipe under an image's name would keep the open waiting for a writer.
struct OpenedFile {
  explicit OpenedFile(LPCWSTR path) : fd(path ? ::open(ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1) {}
  ~OpenedFile() {
    if (fd >= 0) ::close(fd);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  const int fd;
};

// What MostUsefulBytes grants for what headers hold.
constexpr SIZE_T kHeaderBytes = 1u << 20;
// Enough of a file's start to tell its format.
constexpr SIZE_T kKindBytes = 54;

// The facts of a page from the headers and directories of its file or memory image, wherever they
// lie in it: a file of any size gives them, without reading what lies between and beyond.
bool SourceInfo(const ByteSource& source, int page, FileInfo& info) {
  BYTE head[kKindBytes] = {};
  const SIZE_T known = source.ReadAt(0, head, sizeof head);
  if (IsTiff(head, known)) return TiffInfo(source, page, info);
  if (page != 0) return false;
  if (IsJpeg(head, known)) return JpegInfo(source, info);
  if (IsPng(head, known)) return PngInfo(source, info);
  return IsBmp(head, known) && BmpInfo(source, info);
}

// The bytes of a JPEG or PNG file, read from its start within what its decoder can use.
bool ReadUseful(const ByteSource& file, std::vector<BYTE>& bytes) {
  FileInfo info;
  const unsigned long long most = std::min(SourceInfo(file, 0, info) ? MostUsefulBytes(info) : 0, file.Size());
  if (most == 0) return false;
  bytes.resize(static_cast<SIZE_T>(most));
  bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
  return true;
}

// Replaces the file as a whole, so that a failure leaves whatever was there before.
bool WriteReplacing(LPCWSTR path, const std::vector<BYTE>& bytes) {
  if (!path || !*path) return false;
  CAtomicFile file;
  if (!file.Open(path)) return false;
  try {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return file.Commit() != FALSE;
}

bool Finish(Bitmap& b, const LoadOptions& options) {
  const UINT damaged = b.flags & kDamaged;
  if (options.order == kOrderGray) {
    if (!GrayScale(b)) return false;
  } else if (options.bitsPerPixel != 0 && options.bitsPerPixel != b.bitsPerPixel) {
    const bool orGray = options.order == kOrderRgbOrGray || options.order == kOrderBgrOrGray;
    const bool keepGray = orGray && options.bitsPerPixel >= 24 && b.bitsPerPixel == 8 && IsNormalGrayScale(b);
    if (!keepGray && !ChangeBitsPerPixel(b, options.bitsPerPixel)) return false;
  }
  if (b.bitsPerPixel >= 24 && IsRgbOrder(options.order)) SwapRedBlue(b);
  b.order = options.order;
  b.flags |= damaged;
  return true;
}

bool AllGray(const Bitmap& b) {
  for (int i = 0; i < b.colorCount; ++i) {
    if (b.palette[i].rgbRed != b.palette[i].rgbGreen || b.palette[i].rgbGreen != b.palette[i].rgbBlue) return false;
  }
  return true;
}

int JpegQuality(int factor) { return std::clamp(100 - factor, 5, 95); }

bool Encode(const Bitmap& source, int format, int bitsPerPixel, int quality, bool rawFax, std::vector<BYTE>& bytes) {
  if (!source.IsAllocated()) return false;
  Bitmap converted;
  const Bitmap* b = &source;
  auto convert = [&](auto change) {
    Bitmap next;
    if (!Duplicate(next, *b) || !change(next)) return false;
    TakeOver(converted, next);
    b = &converted;
    return true;
  };
  if (bitsPerPixel != 0 && bitsPerPixel != source.bitsPerPixel &&
      !convert([bitsPerPixel](Bitmap& c) { return ChangeBitsPerPixel(c, bitsPerPixel); })) {
    return false;
  }
  switch (format) {
    case kFormatBmp: return EncodeBmp(*b, bytes);
    case kFormatJpeg:
      // JPEG holds grey or colour, never palette indices.
      if (HasPalette(b->bitsPerPixel) && !(b->bitsPerPixel == 8 && IsNormalGrayScale(*b))) {
        const bool gray = AllGray(*b);
        if (!convert([gray](Bitmap& c) { return gray ? GrayScale(c) : ChangeBitsPerPixel(c, 24); })) return false;
      }
      return EncodeJpeg(*b, JpegQuality(quality), bytes);
    case kFormatFaxG4:
      if (b->bitsPerPixel != 1 && !convert([](Bitmap& c) { return ChangeBitsPerPixel(c, 1); })) return false;
      return rawFax ? EncodeG4Raw(*b, bytes) : EncodeG4Tiff(*b, bytes);
    default: return false;
  }
}

// Runs a load into `bitmap`. A page whose decoding runs out of memory is one that cannot be read,
// like any other failure: the bitmap is left empty.
template <typename Work>
bool Guarded(Bitmap& bitmap, Work work) {
  bool ok = false;
  try {
    ok = work();
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) Reset(bitmap);
  return ok;
}

}  // namespace

bool LoadMemory(const BYTE* data, SIZE_T size, Bitmap& bitmap, const LoadOptions& options) {
  Reset(bitmap);
  if (!data || size == 0) return false;
  const auto decode = [&] {
    if (IsTiff(data, size)) return DecodeTiff(ByteSource(data, size), options.page, options.jpegScale, bitmap);
    if (options.page != 0) return false;
    if (IsJpeg(data, size)) return DecodeJpeg(data, size, options.jpegScale, bitmap);
    if (IsPng(data, size)) return DecodePng(data, size, bitmap);
    return IsBmp(data, size) && DecodeBmp(ByteSource(data, size), bitmap);
  };
  return Guarded(bitmap, [&] { return decode() && Finish(bitmap, options); });
}

bool Load(LPCWSTR path, Bitmap& bitmap, const LoadOptions& options) {
  Reset(bitmap);
  const OpenedFile file(path);
  return LoadOpenFile(file.fd, bitmap, options);
}

bool LoadOpenFile(int fd, Bitmap& bitmap, const LoadOptions& options) {
  Reset(bitmap);
  const ByteSource file(fd);
  BYTE head[kKindBytes] = {};
  const SIZE_T known = file.ReadAt(0, head, sizeof head);
  const auto decode = [&] {
    if (IsTiff(head, known)) return DecodeTiff(file, options.page, options.jpegScale, bitmap);
    if (IsBmp(head, known)) return options.page == 0 && DecodeBmp(file, bitmap);
    // Other formats decode from memory, as much of the file as their picture can use; the options
    // that finish the bitmap are applied once, here.
    std::vector<BYTE> bytes;
    return ReadUseful(file, bytes) &&
           LoadMemory(bytes.data(), bytes.size(), bitmap, LoadOptions{0, kOrderBgr, options.page, options.jpegScale});
  };
  return Guarded(bitmap, [&] { return decode() && Finish(bitmap, options); });
}

bool GetMemoryInfo(const BYTE* data, SIZE_T size, FileInfo& info, int page) {
  info = FileInfo{};
  return data && size != 0 && SourceInfo(ByteSource(data, size), page, info);
}

bool GetFileInfo(LPCWSTR path, FileInfo& info, int page) {
  const OpenedFile file(path);
  return GetOpenFileInfo(file.fd, info, page);
}

bool GetOpenFileInfo(int fd, FileInfo& info, int page) {
  info = FileInfo{};
  return SourceInfo(ByteSource(fd), page, info);
}

unsigned long long MostUsefulBytes(const FileInfo& info) {
  if (info.width <= 0 || info.height <= 0) return 0;
  const unsigned long long picture = (static_cast<unsigned long long>(info.width) * std::max(info.bitsPerPixel, 8) + 31) / 32 * 4 *
                                     static_cast<unsigned long long>(info.height);
  if (picture > kMaxImageBytes) return 0;
  return 2 * std::max(picture, info.storedBytes) + kHeaderBytes;
}

bool LoadFaxRaw(const BYTE* data, SIZE_T size, Bitmap& bitmap, int width, int height, int xResolution, int yResolution,
                int faxFormat, bool reversedBitsToo) {
  return Guarded(bitmap, [&] {
    // Damaged data may decode in part either way round: the reversed reading is taken only when
    // it is whole or the first one decoded nothing.
    const bool first = DecodeFax(data, size, width, height, faxFormat, false, bitmap);
    if (reversedBitsToo && (!first || (bitmap.flags & kDamaged))) {
      Bitmap reversed;
      if (DecodeFax(data, size, width, height, faxFormat, true, reversed) && (!first || !(reversed.flags & kDamaged))) {
        TakeOver(bitmap, reversed);
      }
    }
    if (!bitmap.IsAllocated()) return false;
    bitmap.xResolution = xResolution;
    bitmap.yResolution = yResolution;
    return true;
  });
}

bool Save(LPCWSTR path, const Bitmap& bitmap, int format, int bitsPerPixel, int quality) {
  std::vector<BYTE> bytes;
  return Encode(bitmap, format, bitsPerPixel, quality, false, bytes) && WriteReplacing(path, bytes);
}

bool SaveFileImage(const Bitmap& bitmap, int format, int bitsPerPixel, int quality, std::vector<BYTE>& bytes) {
  bytes.clear();
  return Encode(bitmap, format, bitsPerPixel, quality, false, bytes);
}

bool SaveMemory(const Bitmap& bitmap, int format, int bitsPerPixel, int quality, HGLOBAL* block, DWORD* size) {
  if (!block || !size) return false;
  std::vector<BYTE> bytes;
  if (!Encode(bitmap, format, bitsPerPixel, quality, true, bytes) || bytes.size() > 0xFFFFFFFFu) return false;
  HGLOBAL result = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!result) return false;
  std::memcpy(GlobalLock(result), bytes.data(), bytes.size());
  GlobalUnlock(result);
  *block = result;
  *size = static_cast<DWORD>(bytes.size());
  return true;
}

}  // namespace imaging
