#pragma once
// One image file of a published document. The loaders read the file afresh at every call and keep
// nothing, so that any thread may load the same image into a bitmap of its own.
//
// A page is read only when it is a file of its batch: it is opened once, beneath the batch's root
// held open, one name at a time and never through a link, without waiting, and must be a plain
// file; whatever is checked, decoded, printed or mailed of it is read from that opening (a disc or
// a shared folder could otherwise make the viewer show, print or mail any file the user may read,
// also by swapping a page with a link between a check and a load). A page whose pixels exceed
// kMostPixels is refused before anything of it is decoded.

#include "platform/core/CObject.h"
#include "platform/core/CRect.h"
#include "platform/core/CString.h"
#include "platform/core/beneath.h"

#include <functional>

class CQVBitmapHandle;

class CIBSImage : public CObject {
  DECLARE_DYNCREATE(CIBSImage)
public:
  // Why a loader failed. A page of a kind that is not decoded carries its kind with it (which
  // Unsupported makes and KindText tells): test it with IsUnsupported, never by comparing.
  enum Refusal : unsigned {
    refusalNone,
    refusalUnreadable,    // missing, empty, damaged or not an image
    refusalOutsideBatch,  // a link, or a file outside the batch's root
    refusalTooLarge,      // more pixels than kMostPixels
    refusalUnsupported,   // a page of a kind that is not decoded (floating-point samples, ...)
  };
  static BOOL IsUnsupported(Refusal refusal) { return (refusal & 0xFu) == refusalUnsupported; }
  // The refusal of a page of the given kind (an imaging::Unsupported with the bits of its samples
  // and its compression or colour model).
  static Refusal Unsupported(int kind, int sampleBits, int code);
  // The kind of an unsupported page as the user reads it: "a TIFF page of 32-bit floating-point
  // samples"; empty for any other refusal.
  static CString KindText(Refusal refusal);
  // The most pixels of a page: an A0 drawing at 400 dpi or an A1 one at 600 dpi has fewer. A bigger
  // page would take gigabytes once decoded; it is refused from the size in its header.
  static constexpr long long kMostPixels = 300'000'000;

  void SetPath(LPCWSTR path) { m_strPath = path; }
  CString GetPath() const { return m_strPath; }
  // The root of the image's batch (the folder that holds "DOC_CD"). Without one no page is read.
  void SetBatchRoot(LPCWSTR root) { m_strBatchRoot = root; }
  CString GetBatchRoot() const { return m_strBatchRoot; }
  // What a loader would refuse, from the file's place and its header alone: nothing is decoded. A
  // page is outside its batch unless its path, below the batch root, names a plain file with no
  // link on the way from the root; a missing file is unreadable.
  Refusal CheckFile() const;
  // The page's file opened as the loaders open it and checked as CheckFile checks it, for a caller
  // that reads the file itself (a mail attachment); empty, with `refusal` telling why, otherwise.
  beneath::Descriptor Open(Refusal* refusal = nullptr) const;

  // The whole image. A Group 4 page keeps its data and is decoded when its pixels are first
  // used (so that damaged data shows only then).
  BOOL LoadImage(CQVBitmapHandle& bitmap, Refusal* refusal = nullptr) const;
  // The same from the page's file as Open gave it, for a caller that reads the file itself too.
  static BOOL LoadOpenedImage(int fd, CQVBitmapHandle& bitmap, Refusal* refusal = nullptr);
  // The same for a caller that fits a page of more than mostBytes decoded into `box`: a JPEG page
  // of that size may come reduced in its decoder, never below its size fitted to the box.
  BOOL LoadImageToFit(CQVBitmapHandle& bitmap, CSize box, long long mostBytes, Refusal* refusal = nullptr) const;
  // The whole image as the screen shows it: decoded, rows top first, and in the proportions of
  // its paper (StretchToPaper). `damaged` tells whether the file's data was damaged in part.
  BOOL LoadShownImage(CQVBitmapHandle& bitmap, BOOL& damaged, Refusal* refusal = nullptr) const;
  // The image at a quarter of its width and height.
  BOOL LoadQuarterImage(CQVBitmapHandle& bitmap) const;
  // The image scaled to fit a 100 by 100 box.
  BOOL LoadThumbnail(CQVBitmapHandle& bitmap) const;
  // Both scaled variants keep the depth of colour and grey pages; a black-and-white page becomes
  // 8-bit grey, averaged, so that its thin strokes stay visible.
  // Each loader frees the bitmap and answers FALSE when the file is refused or cannot be read, or
  // a scaled variant would have no pixels.

  // The size that shows a bitmap in the proportions of its paper: a page scanned or faxed at two
  // resolutions (a fax at 204 x 98 dpi) has pixels taller than wide, so the axis of the lower
  // resolution is stretched to the other's. The stored size where a resolution is unknown or the
  // two are too far apart to be a page's.
  static CSize ShownSize(const CQVBitmapHandle& bitmap);
  // Stretches a decoded bitmap to its ShownSize. Only ever enlarges, by repeating rows or columns,
  // so that 1-bit pages stay 1 bit and sharp; a bitmap too large to stretch stays as it is. FALSE
  // only for an empty bitmap.
  static BOOL StretchToPaper(CQVBitmapHandle& bitmap);

private:
  // Opens the page's file beneath the batch root: empty, with `refusal` telling why, when its place
  // is refused.
  beneath::Descriptor OpenPlace(Refusal& refusal) const;
  // What the header of the page open at `fd` refuses: its size, or a kind that is not decoded.
  static Refusal CheckHeader(int fd);
  // Runs the load of the page opened in its place; when it fails, the header tells why.
  BOOL LoadChecked(CQVBitmapHandle& bitmap, Refusal* refusal, const std::function<BOOL(int fd)>& load) const;
  // Replaces the loaded image by a copy of width x scaleX / divisor by height x scaleY / divisor.
  static BOOL Scale(CQVBitmapHandle& bitmap, int scaleX, int scaleY, int divisor);

  CString m_strPath;
  CString m_strBatchRoot;
};

// Fills `image` with the file and the batch root of the page with the 1-based `number`, so that a
// job (printing, e-mail) opens and checks the page itself; FALSE when there is none.
using GetIBSImageProc = BOOL (*)(void* context, int number, CIBSImage& image);
