#include "viewer/browser/CIBSImageListItem.h"

#include "foundation/language/CQVRCM.h"
#include "platform/ui/win/winuser.h"
#include "viewer/model/CIBSLeftOutPages.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CIBSImageListItem, CObject)

namespace {
constexpr int kFullTurn = 36000;
// Paint mode of the bitmap handle that reduces 1-bit pages to grey, so that text stays readable in
// a small cell.
constexpr int kScaleToGrayMode = 11;
constexpr UINT kResample = 1;
// The smallest screen a kept page is fitted to, whatever the desktop says.
constexpr int kLeastScreenSide = 1024;

CString Text(LPCWSTR key) {
  CString text;
  CQVRCM::LoadText(key, text);
  return text;
}

int Turned(int angle, int step) { return ((angle + step) % kFullTurn + kFullTurn) % kFullTurn; }

// The box a large page is kept fitted to.
CSize ScreenBox() {
  return CSize(std::max(kLeastScreenSide, GetSystemMetrics(SM_CXSCREEN)), std::max(kLeastScreenSide, GetSystemMetrics(SM_CYSCREEN)));
}

// A page that takes more than kMostKeptBytes decoded is kept fitted to the screen instead, so that
// a screenful of such pages holds a few screens' worth of pixels, not gigabytes.
BOOL KeepAtScreenSize(CQVBitmapHandle& bitmap) {
  const long long width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width * height * bitmap.GetBitsPerPixel() / 8 <= CIBSImageListItem::kMostKeptBytes) return TRUE;
  const CSize box = ScreenBox();
  const double scale = std::min(box.cx / static_cast<double>(width), box.cy / static_cast<double>(height));
  CQVBitmapHandle fitted;
  return fitted.Create(bitmap, std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale)),
                       kResample) &&
         bitmap.Attach(fitted);
}
}  // namespace

CIBSImageListItem::~CIBSImageListItem() {
  CSingleLock lock(&m_imageLock, TRUE);
  m_pBitmap.reset();
  m_pImage.reset();
}

BOOL CIBSImageListItem::SetSourceImage(CIBSImage* image) {
  CSingleLock lock(&m_imageLock);
  if (!lock.Lock()) return FALSE;
  m_pImage.reset(image);
  m_pBitmap.reset();
  m_refusal = CIBSImage::refusalNone;
  return TRUE;
}

CIBSImage* CIBSImageListItem::GetSourceImage() {
  CSingleLock lock(&m_imageLock);
  return lock.Lock() ? m_pImage.get() : nullptr;
}

CString CIBSImageListItem::GetImagePath() {
  CSingleLock lock(&m_imageLock);
  if (!lock.Lock() || !m_pImage) return CString();
  const CIBSImage::Refusal refusal = m_pImage->CheckFile();
  if (refusal == CIBSImage::refusalOutsideBatch || refusal == CIBSImage::refusalTooLarge) return CString();
  return m_pImage->GetPath();
}

BOOL CIBSImageListItem::CopySourceImage(CIBSImage& image) {
  CSingleLock lock(&m_imageLock);
  if (!lock.Lock() || !m_pImage) return FALSE;
  image.SetPath(m_pImage->GetPath());
  image.SetBatchRoot(m_pImage->GetBatchRoot());
  return TRUE;
}

BOOL CIBSImageListItem::Rotate(int step) {
  CSingleLock lock(&m_rotationLock);
  if (!lock.Lock()) return FALSE;
  m_nPendingRotation = Turned(m_bRotationPending ? m_nPendingRotation : 0, step);
  m_bRotationPending = TRUE;
  m_nRotation = Turned(m_nRotation, step);
  return TRUE;
}

BOOL CIBSImageListItem::GetRotation(int& rotation) {
  CSingleLock lock(&m_rotationLock);
  if (!lock.Lock()) return FALSE;
  rotation = m_nRotation;
  return TRUE;
}

CQVBitmapHandle* CIBSImageListItem::GetBitmap() {
  CSingleLock imageLock(&m_imageLock);
  if (!imageLock.Lock()) return nullptr;
  CSingleLock rotationLock(&m_rotationLock);
  if (!rotationLock.Lock()) return nullptr;

  if (m_pBitmap) {
    if (m_bRotationPending && m_nPendingRotation != 0) m_pBitmap->Rotate(m_nPendingRotation, 0, 0);
    m_bRotationPending = FALSE;
    m_nPendingRotation = 0;
    return m_pBitmap.get();
  }
  if (!m_pImage || m_refusal != CIBSImage::refusalNone) return nullptr;

  auto bitmap = std::make_unique<CQVBitmapHandle>();
  // Putting the rows in top-down order decodes a Group 4 page, so a damaged one fails here and
  // not in the middle of painting; what is damaged is asked before anything changes the pixels.
  CIBSImage::Refusal refusal = CIBSImage::refusalNone;
  // A large JPEG page comes reduced in its decoder to no less than the screen size it is kept at.
  BOOL loaded = m_pImage->LoadImageToFit(*bitmap, ScreenBox(), kMostKeptBytes, &refusal) && bitmap->SetPerspective(0) &&
                bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0;
  m_bDamaged = loaded && bitmap->IsDamaged();
  loaded = loaded && KeepAtScreenSize(*bitmap) && CIBSImage::StretchToPaper(*bitmap);
  if (loaded && m_nRotation != 0) loaded = bitmap->Rotate(m_nRotation, 0, 0);
  if (!loaded) {
    m_refusal = refusal == CIBSImage::refusalNone ? CIBSImage::refusalUnreadable : refusal;
    return nullptr;
  }
  m_bRotationPending = FALSE;
  m_nPendingRotation = 0;
  bitmap->EnablePaintMode(kScaleToGrayMode, TRUE);
  m_pBitmap = std::move(bitmap);
  return m_pBitmap.get();
}

BOOL CIBSImageListItem::FreeBitmap() {
  CSingleLock lock(&m_imageLock);
  if (!lock.Lock()) return FALSE;
  m_pBitmap.reset();
  m_refusal = CIBSImage::refusalNone;
  return TRUE;
}

BOOL CIBSImageListItem::HasBitmap() {
  CSingleLock lock(&m_imageLock);
  return lock.Lock() && m_pBitmap != nullptr;
}

BOOL CIBSImageListItem::IsDamaged() {
  CSingleLock lock(&m_imageLock);
  return lock.Lock() && m_pBitmap && m_bDamaged;
}

BOOL CIBSImageListItem::IsUnreadable() { return GetRefusal() != CIBSImage::refusalNone; }

CIBSImage::Refusal CIBSImageListItem::GetRefusal() {
  CSingleLock lock(&m_imageLock);
  return lock.Lock() ? m_refusal : CIBSImage::refusalNone;
}

CString CIBSImageListItem::DescribeRefusal(int number) {
  CSingleLock lock(&m_imageLock);
  if (!lock.Lock() || m_refusal == CIBSImage::refusalNone) return CString();
  return DescribeRefusal(number, m_pImage ? m_pImage->GetPath() : CString(), m_refusal);
}

CString CIBSImageListItem::DescribeRefusal(int number, const CString& path, CIBSImage::Refusal refusal) {
  const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
  const CString name = path.Mid(slash + 1);
  LPCWSTR reason = name.IsEmpty()                                 ? u"MSG_INFO_FAILED_LOAGIMAGE"
                   : CIBSLeftOutPages::IsFileThere(path)           ? u"MSG_INFO_PAGE_DAMAGED"
                                                                   : u"MSG_INFO_PAGE_MISSING";
  if (refusal == CIBSImage::refusalOutsideBatch) reason = u"MSG_INFO_PAGE_OUTSIDEBATCH";
  else if (refusal == CIBSImage::refusalTooLarge) reason = u"MSG_INFO_PAGE_TOOLARGE";
  else if (CIBSImage::IsUnsupported(refusal)) reason = u"MSG_INFO_PAGE_UNSUPPORTED";
  CString page;
  page.Format(u"%d", number);
  CString text = Text(name.IsEmpty() ? u"TXT_PAGE_CELL_NUMBER" : u"TXT_PAGE_CELL_NAMED");
  text.Replace(u"<%page%>", page);
  // Last, so that a file's name is never read as a placeholder.
  text.Replace(u"<%file%>", name);
  CString why = Text(reason);
  why.Replace(u"<%kind%>", CIBSImage::KindText(refusal));
  return text + u"\n" + why;
}
