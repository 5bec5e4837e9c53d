// The page views' state for the driver, one "key=value" a line:
//
//   page, image                   the chosen page and image, 0 for none
//   thumbs.count, thumbs.selected the thumbnails of the document and the chosen one's index
//   thumbs.first, thumbs.rect     the first one shown, and the window on the screen
//   thumbs.N.page                 the page shown at index N (visible thumbnails only)
//   thumbs.N.picture              where its picture is drawn, "left,top,right,bottom" on the screen
//   thumbs.N.size                 the picture's size in its own pixels, "width,height"
//   thumbs.N.region               its region in those pixels, "left,top,right,bottom" ("" for none)
//   preview.region                the preview's region in ten-thousandths of the page
//   preview.frame                 where the preview last drew the region's frame on the screen
//   preview.rect                  the preview window on the screen (with preview.pixels)
//   info.file, info.tags          the file the image information shows and its count of tags
//   info.TAG                      the value of a tag it shows
//   tree.D.P                      the middle of page P's item under document D on the screen
//   remarks                       the chosen page's remarks as the store holds them, lines
//                                 joined by "|"
//   import.refused                the files the last import refused with why, as its message
//                                 said them, joined by "|"

#include "tests/capture-demo/CaptureDemo.h"

#include "platform/ui/tests/DemoSupport.h"

namespace {

QByteArray Numbers(std::initializer_list<long> values) {
  QByteArray out;
  for (long value : values) out += (out.isEmpty() ? "" : ",") + QByteArray::number(static_cast<qlonglong>(value));
  return out;
}

QByteArray Rect(const CRect& rect) { return Numbers({rect.left, rect.top, rect.right, rect.bottom}); }

void TreePageLines(QByteArray& out, CaptureTree& tree) {
  for (HTREEITEM document = tree.GetRootItem(); document; document = tree.GetNextSiblingItem(document)) {
    CString documentId;
    CQVBDEHelper::ID(static_cast<ULONG>(tree.GetItemData(document)), documentId);
    for (HTREEITEM page = tree.GetChildItem(document); page; page = tree.GetNextSiblingItem(page)) {
      CRect rect;
      CString pageId;
      if (!tree.GetItemRect(page, &rect, TRUE) || !CQVBDEHelper::ID(static_cast<ULONG>(tree.GetItemData(page)), pageId))
        continue;
      tree.ClientToScreen(&rect);
      StateLine(out, "tree." + Utf8(documentId) + '.' + Utf8(pageId),
                Numbers({rect.CenterPoint().x, rect.CenterPoint().y}));
    }
  }
}

}  // namespace

void CaptureViews::StateLines(QByteArray& out) {
  if (!m_pFrame || !m_thumbs.GetSafeHwnd()) return;
  StateLine(out, "page", QByteArray::number(static_cast<qulonglong>(m_nPage)));
  StateLine(out, "image", QByteArray::number(static_cast<qulonglong>(m_nImage)));
  const int count = m_thumbs.GetImageCount();
  int selected = -1;
  m_thumbs.GetSelectedIndex(selected);
  StateLine(out, "thumbs.count", QByteArray::number(count));
  StateLine(out, "thumbs.selected", QByteArray::number(selected));
  int first = 0;
  m_thumbs.GetCurrentPos(first);
  StateLine(out, "thumbs.first", QByteArray::number(first));
  ScreenLines(out, m_thumbs.GetSafeHwnd(), "thumbs");
  for (int index = 0; index < count; ++index) {
    ULONG page = 0, image = 0;
    CRect screen, region;
    CSize picture;
    if (!m_thumbs.Address(index, page, image) || !m_thumbs.PictureOnScreen(index, screen, picture)) continue;
    const QByteArray key = "thumbs." + QByteArray::number(index);
    StateLine(out, key + ".page", QByteArray::number(static_cast<qulonglong>(page)));
    StateLine(out, key + ".picture", Rect(screen));
    StateLine(out, key + ".size", Numbers({picture.cx, picture.cy}));
    m_thumbs.GetImageRegion(index, region);
    StateLine(out, key + ".region", region.IsRectEmpty() ? QByteArray() : Rect(region));
  }
  StateLine(out, "preview.region", Rect(m_preview.m_rcRegion));
  CRect frame = m_preview.m_rcFrame;
  if (!frame.IsRectEmpty()) m_preview.ClientToScreen(&frame);
  StateLine(out, "preview.frame", frame.IsRectEmpty() ? QByteArray() : Rect(frame));
  ScreenLines(out, m_preview.GetSafeHwnd(), "preview");
  CString file;
  m_info.GetFilename(file);
  StateLine(out, "info.file", Utf8(file));
  StateLine(out, "info.tags", QByteArray::number(m_info.GetTagCount()));
  for (int i = 0; i < m_info.GetTagCount(); ++i) {
    CString name, value;
    if (m_info.GetTag(i, name, value)) StateLine(out, "info." + Utf8(name), Utf8(value));
  }
  TreePageLines(out, m_pFrame->m_tree);
  CString remarks;
  if (m_nPage) m_pFrame->m_store.GetImageRemarks(remarks, m_nDocument, m_nPage, m_nImage);
  remarks.Replace(u"\r\n", u"|");
  StateLine(out, "remarks", Utf8(remarks));
  CString refused = m_strImportRefused.Mid(1);
  refused.Replace(u"\n", u"|");
  StateLine(out, "import.refused", Utf8(refused));
}
