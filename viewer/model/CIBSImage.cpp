#include "viewer/model/CIBSImage.h"

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/CDPXVWXform.h"

#include <algorithm>
#include <climits>

IMPLEMENT_DYNCREATE(CIBSImage, CObject)

namespace {
constexpr int kFullSize = 1;
constexpr int kResample = 1;
constexpr int kThumbnailBox = 100;
constexpr int kNearestPixel = 0;
// Resolutions of one page further apart than this are taken for wrong ones.
constexpr int kMaxResolutionRatio = 4;
}  // namespace

BOOL CIBSImage::LoadImage(CQVBitmapHandle& bitmap) const {
  if (m_strPath.IsEmpty() || !CQVBDEImageFormat::LoadImage(m_strPath, bitmap, kFullSize)) {
    bitmap.Free();
    return FALSE;
  }
  return TRUE;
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

BOOL CIBSImage::LoadShownImage(CQVBitmapHandle& bitmap, BOOL& damaged) const {
  damaged = FALSE;
  // Putting the rows in top-down order decodes a Group 4 page.
  if (!LoadImage(bitmap) || !bitmap.SetPerspective(0) || bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1) {
    bitmap.Free();
    return FALSE;
  }
  damaged = bitmap.IsDamaged();
  const CSize shown = ShownSize(bitmap);
  if (shown.cx == bitmap.GetWidth() && shown.cy == bitmap.GetHeight()) return TRUE;
  // Only ever enlarged, by repeating rows or columns: 1-bit pages stay 1 bit and sharp. A page
  // too large to stretch is shown as it is stored.
  CQVBitmapHandle stretched;
  if (!stretched.Create(bitmap, shown.cx, shown.cy, kNearestPixel) || !bitmap.Attach(stretched)) return TRUE;
  const int dpi = std::max(bitmap.GetXDPI(), bitmap.GetYDPI());
  bitmap.SetXDPI(dpi);
  bitmap.SetYDPI(dpi);
  return TRUE;
}

BOOL CIBSImage::Scale(CQVBitmapHandle& bitmap, int scaleX, int scaleY, int divisor) {
  const long long width = static_cast<long long>(bitmap.GetWidth()) * scaleX / divisor;
  const long long height = static_cast<long long>(bitmap.GetHeight()) * scaleY / divisor;
  CQVBitmapHandle scaled;
  if (width < 1 || height < 1 || !scaled.Create(bitmap, static_cast<int>(width), static_cast<int>(height), kResample) ||
      !bitmap.Attach(scaled)) {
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
