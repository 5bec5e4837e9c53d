// The batch store's image files: the stored image (".tif", through the stored-image format), its
// preview and thumbnail, and its remark text. Writers work under the batch's lock, so that they
// never meet a renumbering of another process halfway.
#include "batchstore/CQVBDEFS.h"

#include "batchstore/CQVBDEJournal.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/CDPXStdioFile.h"
#include "foundation/util/DPXPath.h"
#include "platform/core/CAtomicFile.h"
#include "platform/core/beneath.h"
#include "platform/core/fileapi.h"
#include "platform/core/paths.h"

#include <cerrno>

namespace {

// A missing file counts as deleted.
BOOL DeleteIfThere(LPCWSTR path) { return DeleteFileW(path) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES; }

// The temporary files that killed writers of the page folder's files left: each write clears
// them, whichever image's file it writes.
void RemoveLeftoversBeside(const CString& path) {
  CString folder;
  DPXGetFolderOfPath(path, folder);
  CAtomicFile::RemoveLeftovers(folder);
}

}  // namespace

BOOL CQVBDEFS::ThroughFolder(CString& path, beneath::Descriptor& folder, bool reading) {
  // The document and page folders are the store's own: opened without following a link, so that
  // the image's file is read and written in the folder the store made, whatever its name leads to.
  std::string name;
  if (!OpenInBatch(path, folder, name)) return FALSE;
  if (!reading) {
    path = PathFromNative(beneath::PathThrough(folder.Get(), name));
    return TRUE;
  }
  // A reader gets the file itself, opened once without following a link and without waiting: a
  // name swapped for a link after the listing leads nowhere else.
  folder.Reset(beneath::OpenFileAt(folder.Get(), name));
  if (!folder) return FALSE;
  path = PathFromNative(beneath::PathThrough(folder.Get(), ""));
  return TRUE;
}

#define QV_IMAGE_WRITE(PathBuilder, work)                                                          \
  CString path;                                                                                    \
  beneath::Descriptor folder;                                                                      \
  return PathBuilder(path, document, page, image) && ThroughFolder(path, folder) &&                \
         WithBatch([&](const std::string&, CQVBDEJournal&) -> BOOL {                               \
           RemoveLeftoversBeside(path);                                                            \
           return work;                                                                            \
         })

BOOL CQVBDEFS::CreateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_WRITE(GetImageFilePath, CQVBDEImageFormat::CreateImage(path, bitmap));
}

BOOL CQVBDEFS::CreateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap, QVBDEIMAGEINFO& info) {
  QV_IMAGE_WRITE(GetImageFilePath, CQVBDEImageFormat::CreateImage(path, bitmap, info));
}

BOOL CQVBDEFS::CreateImage(ULONG document, ULONG page, ULONG image, void* data, ULONG size, QVBDEIMAGEINFO& info) {
  QV_IMAGE_WRITE(GetImageFilePath, CQVBDEImageFormat::CreateImage(path, data, size, info));
}

BOOL CQVBDEFS::UpdateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_WRITE(GetImageFilePath, CQVBDEImageFormat::UpdateImage(path, bitmap));
}

BOOL CQVBDEFS::UpdateImageInfo(ULONG document, ULONG page, ULONG image, QVBDEIMAGEINFO& info) {
  QV_IMAGE_WRITE(GetImageFilePath, CQVBDEImageFormat::UpdateImageInfo(path, info));
}

BOOL CQVBDEFS::LoadImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap, int scale) {
  CString path;
  beneath::Descriptor folder;
  return GetImageFilePath(path, document, page, image) && ThroughFolder(path, folder, true) && CQVBDEImageFormat::LoadImage(path, bitmap, scale);
}

BOOL CQVBDEFS::LoadImageInfo(ULONG document, ULONG page, ULONG image, QVBDEIMAGEINFO& info, int withExtraData) {
  CString path;
  beneath::Descriptor folder;
  return GetImageFilePath(path, document, page, image) && ThroughFolder(path, folder, true) && CQVBDEImageFormat::LoadImageInfo(path, info, withExtraData);
}

BOOL CQVBDEFS::LoadImageInfo(ULONG document, ULONG page, ULONG image, int& width, int& height, int& bitsPerPixel) {
  CString path;
  beneath::Descriptor folder;
  return GetImageFilePath(path, document, page, image) && ThroughFolder(path, folder, true) &&
         CQVBDEImageFormat::LoadImageInfo(path, width, height, bitsPerPixel);
}

// ---- previews ------------------------------------------------------------------------------------

BOOL CQVBDEFS::CreatePreviewImageDirect(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_WRITE(GetPreviewImageFilePath, CQVBDEHelper::SavePreviewImage(path, bitmap));
}

BOOL CQVBDEFS::CreatePreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source, CQVBitmapHandle& result) {
  // The store keeps a preview file also for a small image.
  QV_IMAGE_WRITE(GetPreviewImageFilePath,
                 CQVBDEHelper::CreatePreviewImageEx(source, result, FALSE) > 0 && CQVBDEHelper::SavePreviewImage(path, result));
}

BOOL CQVBDEFS::CreatePreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source) {
  CQVBitmapHandle result;
  return CreatePreviewImage(document, page, image, source, result);
}

BOOL CQVBDEFS::CreatePreviewImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size,
                                          CQVBitmapHandle& result) {
  QV_IMAGE_WRITE(GetPreviewImageFilePath, CQVBDEHelper::CreatePreviewImageFromJpegEx(data, size, result) > 0 &&
                                              CQVBDEHelper::SavePreviewImage(path, result));
}

BOOL CQVBDEFS::CreatePreviewImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size) {
  CQVBitmapHandle result;
  return CreatePreviewImageFromJpeg(document, page, image, data, size, result);
}

BOOL CQVBDEFS::LoadPreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  CString path;
  beneath::Descriptor folder;
  return GetPreviewImageFilePath(path, document, page, image) && ThroughFolder(path, folder, true) && CQVBDEHelper::LoadPreviewImage(path, bitmap);
}

BOOL CQVBDEFS::DiscardPreviewImage(ULONG document, ULONG page, ULONG image) {
  QV_IMAGE_WRITE(GetPreviewImageFilePath, DeleteIfThere(path));
}

// ---- thumbnails ----------------------------------------------------------------------------------

BOOL CQVBDEFS::CreateThumbImageDirect(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_WRITE(GetThumbImageFilePath, CQVBDEHelper::SaveThumbImage(path, bitmap));
}

BOOL CQVBDEFS::CreateThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source, CQVBitmapHandle& result) {
  QV_IMAGE_WRITE(GetThumbImageFilePath,
                 CQVBDEHelper::CreateThumbImage(source, result) && CQVBDEHelper::SaveThumbImage(path, result));
}

BOOL CQVBDEFS::CreateThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source) {
  CQVBitmapHandle result;
  return CreateThumbImage(document, page, image, source, result);
}

BOOL CQVBDEFS::CreateThumbImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size,
                                        CQVBitmapHandle& result) {
  QV_IMAGE_WRITE(GetThumbImageFilePath, CQVBDEHelper::CreateThumbImageFromJpeg(data, size, result) == 1 &&
                                            CQVBDEHelper::SaveThumbImage(path, result));
}

BOOL CQVBDEFS::CreateThumbImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size) {
  CQVBitmapHandle result;
  return CreateThumbImageFromJpeg(document, page, image, data, size, result);
}

BOOL CQVBDEFS::LoadThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  CString path;
  beneath::Descriptor folder;
  return GetThumbImageFilePath(path, document, page, image) && ThroughFolder(path, folder, true) && CQVBDEHelper::LoadThumbImage(path, bitmap);
}

BOOL CQVBDEFS::DiscardThumbImage(ULONG document, ULONG page, ULONG image) {
  QV_IMAGE_WRITE(GetThumbImageFilePath, DeleteIfThere(path));
}

// ---- remarks -------------------------------------------------------------------------------------

BOOL CQVBDEFS::SetImageRemarks(LPCWSTR text, ULONG document, ULONG page, ULONG image) {
  CString remark(text ? text : u"");
  remark.Trim();
  // What would not be read back is not stored: the file holds a mark and the text in UTF-8.
  CString lines(remark);
  lines.Replace(u"\r\n", u"\n");
  if (3 + CDPXStdioFile::EncodeText(lines.View(), CDPXStdioFile::encodingUtf8).size() > kMostRemarkBytes) return FALSE;
  QV_IMAGE_WRITE(GetImageRemarksFilePath, remark.IsEmpty() ? DeleteIfThere(path) : DPXWriteTextFile(remark, path, 1));
}

BOOL CQVBDEFS::GetImageRemarks(CString& text, ULONG document, ULONG page, ULONG image) {
  text.Empty();
  CString path;
  beneath::Descriptor folder;
  std::string name;
  if (!GetImageRemarksFilePath(path, document, page, image) || !OpenInBatch(path, folder, name)) return FALSE;
  // Opened once, never through a link and never waiting for a pipe's writer, and read only when
  // the open file is within the bound, which also refuses a huge sparse file unread.
  CDPXStdioFile file;
  file.SetMostBytes(kMostRemarkBytes);
  const int fd = beneath::OpenFileAt(folder.Get(), name, kMostRemarkBytes);
  if (fd < 0 || !file.OpenText(fd, path)) return FALSE;
  CString line;
  for (bool first = true; file.ReadString(line); first = false) {
    if (!first) text += u"\r\n";
    text += line;
  }
  if (file.ReadFailed()) {
    text.Empty();
    return FALSE;
  }
  text.Trim();
  return TRUE;
}

#undef QV_IMAGE_WRITE
