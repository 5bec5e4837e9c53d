#include "platform/imaging/File.h"

#include "platform/core/CAtomicFile.h"
#include "platform/core/beneath.h"
#include "platform/core/globalmem.h"
#include "platform/core/paths.h"
#include "platform/imaging/Color.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/pixels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

namespace imaging {

namespace {

// A file's bytes, read for the time of one load. They are read, not mapped: whoever may write a
// shared folder could shorten a mapped file while it is decoded, and touching a mapped page past
// its new end ends the process (SIGBUS); a read that meets the new end gives a cut file, which the
// decoders refuse or show as damaged. A sparse file is refused unread, since its holes would be
// read as gigabytes of zeros that no decoder can use.
class FileBytes {
public:
  explicit FileBytes(LPCWSTR path) {
    if (!path) return;
    // Without waiting: a pipe under an image's name would keep the open waiting for a writer.
    const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    Read(fd);
    ::close(fd);
  }
  // The caller's open file, which it keeps; read from its start.
  explicit FileBytes(int fd) {
    if (fd >= 0) Read(fd);
  }

  const BYTE* Data() const { return m_bytes.get(); }
  SIZE_T Size() const { return m_size; }

private:
  void Read(int fd) {
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size <= 0 || beneath::IsSparse(facts)) return;
    const SIZE_T size = static_cast<SIZE_T>(facts.st_size);
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size]);
    if (!bytes) return;
    SIZE_T done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd, bytes.get() + done, size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<SIZE_T>(n);
    }
    if (done == 0) return;
    m_bytes = std::move(bytes);
    m_size = done;
  }

  std::unique_ptr<BYTE[]> m_bytes;
  SIZE_T m_size{0};
};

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

}  // namespace

bool LoadMemory(const BYTE* data, SIZE_T size, Bitmap& bitmap, const LoadOptions& options) {
  Reset(bitmap);
  if (!data || size == 0) return false;
  bool ok;
  if (IsTiff(data, size)) {
    ok = DecodeTiff(data, size, options.page, options.jpegScale, bitmap);
  } else if (options.page != 0) {
    ok = false;
  } else if (IsJpeg(data, size)) {
    ok = DecodeJpeg(data, size, options.jpegScale, bitmap);
  } else if (IsPng(data, size)) {
    ok = DecodePng(data, size, bitmap);
  } else {
    ok = IsBmp(data, size) && DecodeBmp(data, size, bitmap);
  }
  ok = ok && Finish(bitmap, options);
  if (!ok) Reset(bitmap);
  return ok;
}

bool Load(LPCWSTR path, Bitmap& bitmap, const LoadOptions& options) {
  const FileBytes file(path);
  return LoadMemory(file.Data(), file.Size(), bitmap, options);
}

bool LoadOpenFile(int fd, Bitmap& bitmap, const LoadOptions& options) {
  const FileBytes file(fd);
  return LoadMemory(file.Data(), file.Size(), bitmap, options);
}

bool GetMemoryInfo(const BYTE* data, SIZE_T size, FileInfo& info, int page) {
  info = FileInfo{};
  if (!data || size == 0) return false;
  if (IsTiff(data, size)) return TiffInfo(data, size, page, info);
  if (page != 0) return false;
  if (IsJpeg(data, size)) return JpegInfo(data, size, info);
  if (IsPng(data, size)) return PngInfo(data, size, info);
  return IsBmp(data, size) && BmpInfo(data, size, info);
}

bool GetFileInfo(LPCWSTR path, FileInfo& info, int page) {
  const FileBytes file(path);
  return GetMemoryInfo(file.Data(), file.Size(), info, page);
}

bool LoadFaxRaw(const BYTE* data, SIZE_T size, Bitmap& bitmap, int width, int height, int xResolution, int yResolution,
                int faxFormat, bool reversedBitsToo) {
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
