#include "viewer/model/CIBSImage.h"

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXVWXform.h"
#include "platform/core/paths.h"
#include "platform/imaging/File.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

IMPLEMENT_DYNCREATE(CIBSImage, CObject)

namespace {
constexpr int kFullSize = 1;
constexpr int kThumbnailBox = 100;
constexpr int kNearestPixel = 0;
// Resolutions of one page further apart than this are taken for wrong ones.
constexpr int kMaxResolutionRatio = 4;

// A native path with no empty names: doubled separators made one, none at the end.
std::string Tidy(const std::string& path) {
  std::string tidy;
  for (const char c : path) {
    if (c != '/' || tidy.empty() || tidy.back() != '/') tidy += c;
  }
  while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}

// Runs a page's load. A page whose reading runs out of memory cannot be read, as a damaged one
// cannot; it must not end the viewer.
template <typename Load>
BOOL LoadWithinMemory(Load load) {
  try {
    return load();
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}
}  // namespace

beneath::Descriptor CIBSImage::OpenPlace(Refusal& refusal) const {
  refusal = refusalUnreadable;
  if (m_strPath.IsEmpty()) return {};
  refusal = refusalOutsideBatch;
  if (m_strBatchRoot.IsEmpty()) return {};
  // The root is the user's choice, its path taken as it leads; below it the names come from the
  // batch, and each is opened in the folder opened before it.
  const std::string root = Tidy(ResolvePath(m_strBatchRoot));
  const std::string path = Tidy(ResolvePath(m_strPath));
  if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
    return {};
  const beneath::Descriptor top(beneath::OpenFolder(root));
  if (!top) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) refusal = refusalUnreadable;
    return {};
  }
  beneath::Descriptor file(beneath::OpenFileAt(top.Get(), std::string_view(path).substr(root.size() + 1)));
  // A link on the way or at the end, a pipe, a device or a folder: no page of the batch. A
  // missing file, or one the user may not read, is unreadable.
  if (file) refusal = refusalNone;
  else if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) refusal = refusalUnreadable;
  return file;
}

CIBSImage::Refusal CIBSImage::CheckHeader(int fd) {
  int width = 0, height = 0, bitsPerPixel = 0;
  if (!CQVBDEImageFormat::LoadImageInfo(fd, width, height, bitsPerPixel)) return refusalUnreadable;
  if (static_cast<long long>(width) * height > kMostPixels) return refusalTooLarge;
  imaging::FileInfo kind;
  if (imaging::GetOpenFileInfo(fd, kind) && kind.unsupported != imaging::kSupported) {
    const int code = kind.unsupported == imaging::kCompression ? kind.compression : kind.photometric;
    return Unsupported(kind.unsupported, kind.sampleBits, code);
  }
  return refusalNone;
}

// Packed as the kind in bits 4 to 7, the bits of a sample in 8 to 15 and the compression or
// colour model in 16 to 31.
CIBSImage::Refusal CIBSImage::Unsupported(int kind, int sampleBits, int code) {
  const unsigned packed = refusalUnsupported | (static_cast<unsigned>(kind) & 0xFu) << 4 |
                          (static_cast<unsigned>(std::clamp(sampleBits, 0, 255)) << 8) |
                          (static_cast<unsigned>(code) & 0xFFFFu) << 16;
  return static_cast<Refusal>(packed);
}

namespace {

CString Text(LPCWSTR key) {
  CString text;
  CQVRCM::LoadText(key, text);
  return text;
}

CString Number(unsigned n) {
  CString text;
  text.Format(u"%u", n);
  return text;
}

// The names of compressions by their numbers in a TIFF page, as their makers name them in every
// language; others by their numbers alone.
struct Named {
  unsigned code;
  const char16_t* name;
};
constexpr Named kCompressions[] = {
  { 9, u"JBIG (T.85)" }, { 10, u"JBIG (T.43)" }, { 34661, u"JBIG" }, { 34676, u"SGI LogLuv" }, { 34677, u"SGI LogLuv 24" },
  { 34712, u"JPEG 2000" }, { 34887, u"LERC" }, { 34925, u"LZMA" }, { 50000, u"Zstandard" }, { 50001, u"WebP" },
  { 50002, u"JPEG XL" }, { 52546, u"JPEG XL" },
};
// The colour models a TIFF page names, whose names the language files give
// ("TXT_COLOUR_MODEL_<number>"); others by their numbers alone.
constexpr unsigned kColourModels[] = { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 32803, 32844, 32845, 34892 };

CString WithName(unsigned code, const CString& name) { return Number(code) + u" (" + name + u")"; }

CString CompressionName(unsigned code) {
  for (const Named& n : kCompressions) {
    if (n.code == code) return WithName(code, n.name);
  }
  return Number(code);
}

CString ColourModelName(unsigned code) {
  if (std::find(std::begin(kColourModels), std::end(kColourModels), code) == std::end(kColourModels))
    return Number(code);
  return WithName(code, Text(CString(u"TXT_COLOUR_MODEL_") + Number(code)));
}

}  // namespace

CString CIBSImage::KindText(Refusal refusal) {
  if (!IsUnsupported(refusal)) return CString();
  const unsigned kind = (refusal >> 4) & 0xFu, bits = (refusal >> 8) & 0xFFu, code = refusal >> 16;
  LPCWSTR key = u"TXT_PAGE_KIND_SAMPLES";
  switch (kind) {
    case imaging::kFloatSamples: key = u"TXT_PAGE_KIND_FLOAT"; break;
    case imaging::kSignedSamples: key = u"TXT_PAGE_KIND_SIGNED"; break;
    case imaging::kComplexSamples: key = u"TXT_PAGE_KIND_COMPLEX"; break;
    case imaging::kCompression: key = u"TXT_PAGE_KIND_COMPRESSION"; break;
    default: break;
  }
  CString text = Text(key);
  text.Replace(u"<%bits%>", Number(bits));
  text.Replace(u"<%compression%>", CompressionName(code));
  text.Replace(u"<%model%>", ColourModelName(code));
  return text;
}

beneath::Descriptor CIBSImage::Open(Refusal* refusal) const {
  Refusal why = refusalNone;
  beneath::Descriptor file = OpenPlace(why);
  if (file) why = CheckHeader(file.Get());
  if (refusal) *refusal = why;
  if (why != refusalNone) file.Reset();
  return file;
}

CIBSImage::Refusal CIBSImage::CheckFile() const {
  Refusal why = refusalNone;
  Open(&why);
  return why;
}

BOOL CIBSImage::LoadChecked(CQVBitmapHandle& bitmap, Refusal* refusal, const std::function<BOOL(int fd)>& load) const {
  // The load itself refuses a page too large from its header, so that the file is read once; only
  // when it fails is the header asked why, in the same opening.
  Refusal why = refusalNone;
  const beneath::Descriptor file = OpenPlace(why);
  if (file && !LoadWithinMemory([&] { return load(file.Get()); })) {
    why = CheckHeader(file.Get());
    if (why == refusalNone) why = refusalUnreadable;
  }
  if (refusal) *refusal = why;
  if (why == refusalNone) return TRUE;
  bitmap.Free();
  return FALSE;
}

BOOL CIBSImage::LoadImage(CQVBitmapHandle& bitmap, Refusal* refusal) const {
  return LoadChecked(bitmap, refusal,
                     [&](int fd) { return CQVBDEImageFormat::LoadImage(fd, bitmap, kFullSize, kMostPixels); });
}

BOOL CIBSImage::LoadOpenedImage(int fd, CQVBitmapHandle& bitmap, Refusal* refusal) {
  Refusal why = refusalNone;
  if (!LoadWithinMemory([&] { return CQVBDEImageFormat::LoadImage(fd, bitmap, kFullSize, kMostPixels); })) {
    why = CheckHeader(fd);
    if (why == refusalNone) why = refusalUnreadable;
    bitmap.Free();
  }
  if (refusal) *refusal = why;
  return why == refusalNone;
}

BOOL CIBSImage::LoadImageToFit(CQVBitmapHandle& bitmap, CSize box, long long mostBytes, Refusal* refusal) const {
  return LoadChecked(bitmap, refusal, [&](int fd) {
    return CQVBDEImageFormat::LoadImageToFit(fd, bitmap, box.cx, box.cy, mostBytes, kMostPixels);
  });
}

CSize CIBSImage::ShownSize(const CQVBitmapHandle& bitmap) {
  const long long x = bitmap.GetXDPI(), y = bitmap.GetYDPI();
  long long width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (x <= 0 || y <= 0 || x > y * kMaxResolutionRatio || y > x * kMaxResolutionRatio) return CSize(int(width), int(height));
  if (x > y) height = (height * x + y / 2) / y;
  else width = (width * y + x / 2) / x;
  if (width > INT_MAX || height > INT_MAX) return CSize(bitmap.GetWidth(), bitmap.GetHeight());
  return CSize(int(width), int(height));
}

BOOL CIBSImage::StretchToPaper(CQVBitmapHandle& bitmap) {
  if (bitmap.IsEmpty()) return FALSE;
  const CSize shown = ShownSize(bitmap);
  if (shown.cx == bitmap.GetWidth() && shown.cy == bitmap.GetHeight()) return TRUE;
  CQVBitmapHandle stretched;
  if (!stretched.Create(bitmap, shown.cx, shown.cy, kNearestPixel) || !bitmap.Attach(stretched)) return TRUE;
  const int dpi = std::max(bitmap.GetXDPI(), bitmap.GetYDPI());
  bitmap.SetXDPI(dpi);
  bitmap.SetYDPI(dpi);
  return TRUE;
}

BOOL CIBSImage::LoadShownImage(CQVBitmapHandle& bitmap, BOOL& damaged, Refusal* refusal) const {
  damaged = FALSE;
  // Putting the rows in top-down order decodes a Group 4 page.
  if (!LoadImage(bitmap, refusal) || !bitmap.SetPerspective(0) || bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1) {
    bitmap.Free();
    return FALSE;
  }
  damaged = bitmap.IsDamaged();
  return StretchToPaper(bitmap);
}

BOOL CIBSImage::Scale(CQVBitmapHandle& bitmap, int scaleX, int scaleY, int divisor) {
  const long long width = static_cast<long long>(bitmap.GetWidth()) * scaleX / divisor;
  const long long height = static_cast<long long>(bitmap.GetHeight()) * scaleY / divisor;
  CQVBitmapHandle scaled;
  // A black-and-white page becomes grey: kept black and white, a reduced page of thin strokes
  // (text at 300 dpi) would come out white.
  const BOOL made = width >= 1 && height >= 1 &&
                    scaled.CreateReduced(bitmap, static_cast<int>(width), static_cast<int>(height));
  if (!made || !bitmap.Attach(scaled)) {
    bitmap.Free();
    return FALSE;
  }
  return TRUE;
}

BOOL CIBSImage::LoadQuarterImage(CQVBitmapHandle& bitmap) const {
  return LoadImage(bitmap) && Scale(bitmap, 1, 1, 4);
}

BOOL CIBSImage::LoadThumbnail(CQVBitmapHandle& bitmap) const {
  if (!LoadImage(bitmap)) return FALSE;
  CDPXVWXform box;
  box.SetViewSize(kThumbnailBox, kThumbnailBox);
  box.SetWorldSize(bitmap.GetWidth(), bitmap.GetHeight());
  int zoom = CDPXVWXform::kUnitScale;
  box.GetFitZoom(zoom);
  return Scale(bitmap, zoom, zoom, CDPXVWXform::kUnitScale);
}
