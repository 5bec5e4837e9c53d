// The batch store's image files: the stored image (".tif", through the stored-image format), its
// preview and thumbnail, and its remark text. Writers work under the batch's lock, so that they
// never meet a renumbering of another process halfway.
#include "batchstore/CQVBDEFS.h"

#include "batchstore/CQVBDEDisk.h"
#include "batchstore/CQVBDEJournal.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/CDPXStdioFile.h"
#include "platform/core/beneath.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Deleting a name in the held folder; a missing file counts as deleted.
BOOL DeleteIfThereAt(int folder, const std::string& name) { return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT; }

}  // namespace

BOOL CQVBDEFS::OpenFileInBatch(const CString& path, beneath::Descriptor& file) {
  // The document and page folders are the store's own: opened without following a link, and the
  // file itself opened once in the folder the store made, without following a link and without
  // waiting, so that a name swapped for a link after the listing leads nowhere else.
  std::string name;
  if (!OpenInBatch(path, file, name)) return FALSE;
  file.Reset(beneath::OpenFileAt(file.Get(), name));
  return static_cast<bool>(file);
}

// Writers of the image's own files go through WithFolderOf: under the batch's lock they get the
// image's folder, opened then beneath the batch folder, and the file's name in it. Each writes a
// new file beside the name and renames it over it, or edits the file opened there without
// following a link, so that a link planted at the name is replaced or refused, never written
// through; first it clears what killed writers left in the folder.
#define QV_IMAGE_FILE_WRITE(PathBuilder, work)                                                     \
  CString path;                                                                                    \
  return PathBuilder(path, document, page, image) &&                                               \
         WithFolderOf(path, [&](int folder, const std::string& name) -> BOOL {                     \
           __CQVBDEDisk::RemoveLeftoversIn(folder);                                                \
           return work;                                                                            \
         })

// Readers get the file itself, opened beneath the batch folder without following a link and
// without waiting, and read what they opened.
#define QV_IMAGE_FILE_READ(PathBuilder, work)                                                      \
  CString path;                                                                                    \
  beneath::Descriptor file;                                                                        \
  return PathBuilder(path, document, page, image) && OpenFileInBatch(path, file) && (work)

BOOL CQVBDEFS::CreateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_FILE_WRITE(GetImageFilePath, CQVBDEImageFormat::CreateImage(folder, name, bitmap));
}

BOOL CQVBDEFS::CreateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap, QVBDEIMAGEINFO& info) {
  QV_IMAGE_FILE_WRITE(GetImageFilePath, CQVBDEImageFormat::CreateImage(folder, name, bitmap, info));
}

BOOL CQVBDEFS::CreateImage(ULONG document, ULONG page, ULONG image, void* data, ULONG size, QVBDEIMAGEINFO& info) {
  QV_IMAGE_FILE_WRITE(GetImageFilePath, CQVBDEImageFormat::CreateImage(folder, name, data, size, info));
}

BOOL CQVBDEFS::UpdateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_FILE_WRITE(GetImageFilePath, CQVBDEImageFormat::UpdateImage(folder, name, bitmap));
}

BOOL CQVBDEFS::UpdateImageInfo(ULONG document, ULONG page, ULONG image, QVBDEIMAGEINFO& info) {
  // The record is rewritten in place, in the file opened for it.
  QV_IMAGE_FILE_WRITE(GetImageFilePath, CQVBDEImageFormat::UpdateImageInfo(
                                            beneath::Descriptor(beneath::OpenFileToChangeAt(folder, name)).Get(), info));
}

BOOL CQVBDEFS::LoadImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap, int scale) {
  QV_IMAGE_FILE_READ(GetImageFilePath, CQVBDEImageFormat::LoadImage(file.Get(), bitmap, scale));
}

BOOL CQVBDEFS::LoadImageInfo(ULONG document, ULONG page, ULONG image, QVBDEIMAGEINFO& info, int withExtraData) {
  QV_IMAGE_FILE_READ(GetImageFilePath, CQVBDEImageFormat::LoadImageInfo(file.Get(), info, withExtraData));
}

BOOL CQVBDEFS::LoadImageInfo(ULONG document, ULONG page, ULONG image, int& width, int& height, int& bitsPerPixel) {
  QV_IMAGE_FILE_READ(GetImageFilePath, CQVBDEImageFormat::LoadImageInfo(file.Get(), width, height, bitsPerPixel));
}

// ---- previews ------------------------------------------------------------------------------------

BOOL CQVBDEFS::CreatePreviewImageDirect(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_FILE_WRITE(GetPreviewImageFilePath, CQVBDEHelper::SavePreviewImage(folder, name, bitmap));
}

BOOL CQVBDEFS::CreatePreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source, CQVBitmapHandle& result) {
  // The store keeps a preview file also for a small image.
  QV_IMAGE_FILE_WRITE(GetPreviewImageFilePath, CQVBDEHelper::CreatePreviewImageEx(source, result, FALSE) > 0 &&
                                                   CQVBDEHelper::SavePreviewImage(folder, name, result));
}

BOOL CQVBDEFS::CreatePreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source) {
  CQVBitmapHandle result;
  return CreatePreviewImage(document, page, image, source, result);
}

BOOL CQVBDEFS::CreatePreviewImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size,
                                          CQVBitmapHandle& result) {
  QV_IMAGE_FILE_WRITE(GetPreviewImageFilePath, CQVBDEHelper::CreatePreviewImageFromJpegEx(data, size, result) > 0 &&
                                                   CQVBDEHelper::SavePreviewImage(folder, name, result));
}

BOOL CQVBDEFS::CreatePreviewImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size) {
  CQVBitmapHandle result;
  return CreatePreviewImageFromJpeg(document, page, image, data, size, result);
}

BOOL CQVBDEFS::LoadPreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_FILE_READ(GetPreviewImageFilePath, CQVBDEHelper::LoadPreviewImage(file.Get(), bitmap));
}

BOOL CQVBDEFS::DiscardPreviewImage(ULONG document, ULONG page, ULONG image) {
  QV_IMAGE_FILE_WRITE(GetPreviewImageFilePath, DeleteIfThereAt(folder, name));
}

// ---- thumbnails ----------------------------------------------------------------------------------

BOOL CQVBDEFS::CreateThumbImageDirect(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_FILE_WRITE(GetThumbImageFilePath, CQVBDEHelper::SavePreviewImage(folder, name, bitmap));
}

BOOL CQVBDEFS::CreateThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source, CQVBitmapHandle& result) {
  QV_IMAGE_FILE_WRITE(GetThumbImageFilePath,
                      CQVBDEHelper::CreateThumbImage(source, result) && CQVBDEHelper::SavePreviewImage(folder, name, result));
}

BOOL CQVBDEFS::CreateThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source) {
  CQVBitmapHandle result;
  return CreateThumbImage(document, page, image, source, result);
}

BOOL CQVBDEFS::CreateThumbImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size,
                                        CQVBitmapHandle& result) {
  QV_IMAGE_FILE_WRITE(GetThumbImageFilePath, CQVBDEHelper::CreateThumbImageFromJpeg(data, size, result) == 1 &&
                                                 CQVBDEHelper::SavePreviewImage(folder, name, result));
}

BOOL CQVBDEFS::CreateThumbImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size) {
  CQVBitmapHandle result;
  return CreateThumbImageFromJpeg(document, page, image, data, size, result);
}

BOOL CQVBDEFS::LoadThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  QV_IMAGE_FILE_READ(GetThumbImageFilePath, CQVBDEHelper::LoadPreviewImage(file.Get(), bitmap));
}

BOOL CQVBDEFS::DiscardThumbImage(ULONG document, ULONG page, ULONG image) {
  QV_IMAGE_FILE_WRITE(GetThumbImageFilePath, DeleteIfThereAt(folder, name));
}

#undef QV_IMAGE_FILE_READ

// ---- remarks -------------------------------------------------------------------------------------

BOOL CQVBDEFS::SetImageRemarks(LPCWSTR text, ULONG document, ULONG page, ULONG image) {
  CString remark(text ? text : u"");
  remark.Trim();
  // What would not be read back is not stored: the file holds a mark and the text in UTF-8.
  CString lines(remark);
  lines.Replace(u"\r\n", u"\n");
  if (3 + CDPXStdioFile::EncodeText(lines.View(), CDPXStdioFile::encodingUtf8).size() > kMostRemarkBytes) return FALSE;
  QV_IMAGE_FILE_WRITE(GetImageRemarksFilePath, remark.IsEmpty() ? DeleteIfThereAt(folder, name)
                                                                 : DPXWriteTextFileAt(remark, folder, name, 1));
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

#undef QV_IMAGE_FILE_WRITE
