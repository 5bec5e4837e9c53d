/*
 * Lists the image files of one published document as CIBSImage objects, each given its path and
 * its batch's root. Loading and describing take a 0-based index and check it against the list
 * first.
 */
#include "viewer/output/CIBSImageSource.h"

#include "foundation/util/CDPXStringList.h"
#include "viewer/model/CIBSBatch.h"

CIBSDocumentImages::CIBSDocumentImages(const CIBSDocument* document) {
  CDPXStringList paths;
  // A null document, or one whose image files cannot be collected, leaves the list empty and the
  // count 0.
  if (!document || !document->CollectImageFiles(paths)) return;
  // A document without a batch gives every image an empty root.
  const CString root = document->GetBatch() ? document->GetBatch()->GetRoot() : CString();
  CString path;
  for (POSITION pos = paths.GetHeadPosition(); paths.GetNext(pos, path);) {
    auto& image = m_images.emplace_back(std::make_unique<CIBSImage>());
    image->SetPath(path);
    image->SetBatchRoot(root);
  }
}

BOOL CIBSDocumentImages::LoadImageInto(int index, CQVBitmapHandle& bitmap) {
  if (index < 0 || index >= GetImageCount()) return FALSE;
  // Full size: a Group 4 page keeps its data and goes into the PDF without being decoded.
  return m_images[static_cast<size_t>(index)]->LoadImage(bitmap);
}

CIBSImage::Refusal CIBSDocumentImages::DescribeImage(int index, CString& name) {
  name.Empty();
  // An index out of range reports unreadable with an empty name.
  if (index < 0 || index >= GetImageCount()) return CIBSImage::refusalUnreadable;
  const CIBSImage& image = *m_images[static_cast<size_t>(index)];
  name = image.GetPath();
  return image.CheckFile();
}
