#include "viewer/model/CIBSImage.h"

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/CDPXVWXform.h"
#include "platform/core/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

IMPLEMENT_DYNCREATE(CIBSImage, CObject)

namespace {
constexpr int kFullSize = 1;
constexpr int kThumbnailBox = 100;
constexpr int kNearestPixel = 0;
// Resolutions of one page further apart than this are taken for wrong ones.
constexpr int kMaxResolutionRatio = 4;

// The real place of an existing path, every link and "." or ".." on the way followed; empty when
// there is none.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}
}  // namespace

// What the page's place alone refuses: a path that names no regular file of the batch.
CIBSImage::Refusal CIBSImage::CheckPlace() const {
  if (m_strPath.IsEmpty()) return refusalUnreadable;
  if (m_strBatchRoot.IsEmpty()) return refusalOutsideBatch;
  const std::string path = ResolvePath(m_strPath);
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return refusalUnreadable;
  // Links, and anything else that is no plain file (a pipe would stall the read).
  if (!S_ISREG(status.st_mode)) return refusalOutsideBatch;
  const std::string real = RealPath(path);
  std::string root = RealPath(ResolvePath(m_strBatchRoot));
  if (real.empty() || root.empty()) return refusalOutsideBatch;
  if (root.back() != '/') root += '/';
  if (real.compare(0, root.size(), root) != 0) return refusalOutsideBatch;
  return refusalNone;
}

CIBSImage::Refusal CIBSImage::CheckFile() const {
  const Refusal place = CheckPlace();
  if (place != refusalNone) return place;
  int width = 0, height = 0, bitsPerPixel = 0;
  if (!CQVBDEImageFormat::LoadImageInfo(m_strPath, width, height, bitsPerPixel)) return refusalUnreadable;
  return static_cast<long long>(width) * height > kMostPixels ? refusalTooLarge : refusalNone;
}

BOOL CIBSImage::LoadChecked(CQVBitmapHandle& bitmap, Refusal* refusal, const std::function<BOOL()>& load) const {
  // The load itself refuses a page too large from its header, so that the file is opened once;
  // only when it fails is the header asked why.
  Refusal why = CheckPlace();
  if (why == refusalNone && !load()) {
    why = CheckFile();
    if (why == refusalNone) why = refusalUnreadable;
  }
  if (refusal) *refusal = why;
  if (why == refusalNone) return TRUE;
  bitmap.Free();
  return FALSE;
}

BOOL CIBSImage::LoadImage(CQVBitmapHandle& bitmap, Refusal* refusal) const {
  return LoadChecked(bitmap, refusal,
                     [&] { return CQVBDEImageFormat::LoadImage(m_strPath, bitmap, kFullSize, kMostPixels); });
}

BOOL CIBSImage::LoadImageToFit(CQVBitmapHandle& bitmap, CSize box, long long mostBytes, Refusal* refusal) const {
  return LoadChecked(bitmap, refusal, [&] {
    return CQVBDEImageFormat::LoadImageToFit(m_strPath, bitmap, box.cx, box.cy, mostBytes, kMostPixels);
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
