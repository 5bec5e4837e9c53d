/*
 * Keeps the list of a document's page images and builds the texts of its e-mail jobs. Load empties
 * the list and rebuilds it from the document's image files, adding one item per path together with
 * the batch root. Items are guarded by m_listLock and the document pointer by m_documentLock, and
 * Load holds m_loadLock for the whole rebuild. The static accessors take the list as an opaque
 * context and 1-based numbers; LoadImageInto and DescribeImage copy an item's source image under
 * the lock and touch the file only after releasing it. The e-mail texts replace "<name>"
 * placeholders with the document's field values in a single pass.
 */
#include "viewer/browser/CIBSImageList.h"

#include "viewer/mail/SimpleMapiMessage.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSDocument.h"
#include "viewer/model/CMainSettings.h"

#include <memory>

IMPLEMENT_DYNCREATE(CIBSImageList, CObject)

CIBSImageList::~CIBSImageList() { RemoveAll(); }

int CIBSImageList::GetCount() {
  CSingleLock lock(&m_listLock);
  // If the lock fails, the list reads as empty.
  return lock.Lock() ? m_items.GetCount() : 0;
}

CIBSImageListItem* CIBSImageList::AddImage(CIBSImage* image) {
  // The unique_ptr owns the image from the start, so it is deleted on every early return;
  // ownership passes on only once SetSourceImage has accepted it.
  std::unique_ptr<CIBSImage> owned(image);
  CSingleLock lock(&m_listLock);
  if (!owned || !lock.Lock()) return nullptr;
  POSITION pos = nullptr;
  auto* item = static_cast<CIBSImageListItem*>(m_items.AddNewTail(RUNTIME_CLASS(CIBSImageListItem), pos));
  if (!item) return nullptr;
  if (!item->SetSourceImage(owned.get())) {
    // An item whose image was refused is removed again, so the failure leaves no item behind.
    m_items.RemoveAt(pos);
    return nullptr;
  }
  owned.release();
  return item;
}

BOOL CIBSImageList::RemoveAll() {
  CSingleLock lock(&m_listLock);
  if (!lock.Lock()) return FALSE;
  m_items.RemoveAll();
  return TRUE;
}

CIBSImageListItem* CIBSImageList::GetItem(int index) {
  CSingleLock lock(&m_listLock);
  if (!lock.Lock() || index < 0 || index >= m_items.GetCount()) return nullptr;
  return static_cast<CIBSImageListItem*>(m_items.GetAtIndex(index));
}

void CIBSImageList::SetDocument(CIBSDocument* document) {
  CSingleLock lock(&m_documentLock);
  if (lock.Lock()) m_pDocument = document;
}

CIBSDocument* CIBSImageList::GetDocument() {
  CSingleLock lock(&m_documentLock);
  return lock.Lock() ? m_pDocument : nullptr;
}

BOOL CIBSImageList::CollectImageFiles(CDPXStringList& paths) {
  // The output is cleared first, so a missing document leaves no stale paths in it.
  paths.RemoveAll();
  CIBSDocument* document = GetDocument();
  return document && document->CollectImageFiles(paths);
}

BOOL CIBSImageList::Load() {
  CSingleLock lock(&m_loadLock);
  // The old items go before the files are collected, so a failed load leaves the list empty or
  // only partly filled.
  if (!lock.Lock() || !RemoveAll()) return FALSE;
  CDPXStringList paths;
  if (!CollectImageFiles(paths)) return FALSE;
  const CIBSDocument* document = GetDocument();
  // Without a document or batch, the images are given an empty root.
  const CString root = document && document->GetBatch() ? document->GetBatch()->GetRoot() : CString();
  for (POSITION pos = paths.GetHeadPosition(); pos;) {
    CString path;
    paths.GetNext(pos, path);
    auto image = std::make_unique<CIBSImage>();
    image->SetPath(path);
    image->SetBatchRoot(root);
    // AddImage owns the pointer whether or not it succeeds, so releasing it here leaks nothing on
    // failure.
    if (!AddImage(image.release())) return FALSE;
  }
  return TRUE;
}

BOOL CIBSImageList::LoadImageInto(int index, CQVBitmapHandle& bitmap) {
  // The image is copied under the list lock and decoded after the lock is released, so reading the
  // file does not block other list users.
  CIBSImage image;
  {
    CSingleLock lock(&m_listLock);
    if (!lock.Lock() || index < 0 || index >= m_items.GetCount() ||
        !static_cast<CIBSImageListItem*>(m_items.GetAtIndex(index))->CopySourceImage(image)) {
      return FALSE;
    }
  }
  return image.LoadImage(bitmap);
}

// The number is 1-based, so 1 is the first item; 0, negative numbers and numbers past the count
// give an empty path.
CString CIBSImageList::GetImagePath(CIBSImageList* list, int number) {
  if (!list || number < 1) return CString();
  CSingleLock lock(&list->m_listLock);
  if (!lock.Lock() || number > list->m_items.GetCount()) return CString();
  return static_cast<CIBSImageListItem*>(list->m_items.GetAtIndex(number - 1))->GetImagePath();
}

// A callback that receives the list as its context and fills `image` with a copy of item number-1.
BOOL CIBSImageList::GetImage(void* context, int number, CIBSImage& image) {
  auto* list = static_cast<CIBSImageList*>(context);
  if (!list || number < 1) return FALSE;
  CSingleLock lock(&list->m_listLock);
  return lock.Lock() && number <= list->m_items.GetCount() &&
         static_cast<CIBSImageListItem*>(list->m_items.GetAtIndex(number - 1))->CopySourceImage(image);
}

// Reports the item's path in `name` and returns what CheckFile finds for the file; a bad context,
// number or lock returns refusalUnreadable with `name` left empty.
CIBSImage::Refusal CIBSImageList::DescribeImage(void* context, int number, CString& name) {
  name.Empty();
  auto* list = static_cast<CIBSImageList*>(context);
  if (!list || number < 1) return CIBSImage::refusalUnreadable;
  CIBSImage image;
  {
    CSingleLock lock(&list->m_listLock);
    if (!lock.Lock() || number > list->m_items.GetCount() ||
        !static_cast<CIBSImageListItem*>(list->m_items.GetAtIndex(number - 1))->CopySourceImage(image)) {
      return CIBSImage::refusalUnreadable;
    }
  }
  name = image.GetPath();
  return image.CheckFile();
}

// ---- E-mail texts ------------------------------------------------------------------------------

namespace {

// Both the placeholder name for the whole index block and the heading line of that block.
constexpr char16_t kAssociatedData[] = u"Associated Document Index Data";

// The document's fields by name, in field order.
class Fields {
public:
  Fields(const CDPXStringList& names, const CDPXStringList& values) : m_names(names.GetTexts()), m_values(values.GetTexts()) {}
  bool Find(const CString& name, CString& value) const {
    // The first field with a matching name wins; a name without a matching value yields an empty
    // value, so a shorter value list still matches.
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i] != name) continue;
      value = i < m_values.size() ? m_values[i] : CString();
      return true;
    }
    return false;
  }
  // Example: names A and B with the single value 1 give the heading, then "A : 1" and "B : ", each
  // line ending in CRLF.
  CString Block() const {
    CString out = CString(kAssociatedData) + u":\r\n";
    for (size_t i = 0; i < m_names.size(); ++i) {
      CString line;
      line.Format(u"%s : %s\r\n", m_names[i].GetString(), i < m_values.size() ? m_values[i].GetString() : u"");
      out += line;
    }
    return out;
  }

private:
  std::vector<CString> m_names;
  std::vector<CString> m_values;
};

// One pass over the template: a "<...>" that `lookup` knows is replaced by its answer, which is not
// read again; anything else stays, but for the template's double quotes.
template <typename Lookup>
CString Substitute(const CString& text, Lookup lookup) {
  CString out;
  const int length = text.GetLength();
  for (int i = 0; i < length;) {
    if (text[i] == u'<') {
      // Example: with the field Name = Smith, "Dear <Name>," becomes "Dear Smith,"; "<x>" stays as
      // it is when x is not a field, and a "<" with no ">" after it is copied unchanged.
      const int close = text.Find(u'>', i + 1);
      CString value;
      // When no ">" follows, Find returns -1, so close > i fails and the "<" is kept.
      if (close > i && lookup(text.Mid(i + 1, close - i - 1), value)) {
        out += value;
        i = close + 1;
        continue;
      }
    }
    // Only characters of the template itself reach this test, so quotes inside a substituted value
    // are kept.
    if (text[i] != u'"') out += text[i];
    ++i;
  }
  return out;
}

}  // namespace

CString CIBSImageList::ReplacePlaceholders(const CString& text, const CDPXStringList& names,
                                           const CDPXStringList& values) {
  const Fields fields(names, values);
  return Substitute(text, [&](const CString& name, CString& value) { return fields.Find(name, value); });
}

void CIBSImageList::BuildAssociatedIndexText(const CDPXStringList& names, const CDPXStringList& values, CString& out) {
  out = Fields(names, values).Block();
}

void CIBSImageList::MakeFileNameSafe(CString& text) {
  // Example: "a/b:c" becomes "a-b-c"; every character that Windows forbids in file names is
  // replaced by a hyphen.
  for (const char16_t unsafe : std::u16string_view(u"\\/:*?\"<>|")) text.Replace(CString(unsafe), CString(u"-"));
}

BOOL CIBSImageList::PrepareEmailTexts(EmailSetting& email) {
  CIBSDocument* document = GetDocument();
  CIBSBatch* batch = document ? document->GetBatch() : nullptr;
  CDPXStringList names, values;
  // Without a batch, fields or values, FALSE is returned and none of the texts is changed.
  if (!batch || batch->GetFieldNames(names) < 1 || !document->GetValues(names, values)) return FALSE;
  const Fields fields(names, values);
  const auto field = [&](const CString& name, CString& value) { return fields.Find(name, value); };
  // The subject and the attachment name take the field values as they are.
  for (CString* text : {&email.strMailTitle, &email.strAttachName}) *text = Substitute(*text, field);
  // In a recipient text a value is one name or one address as a whole: a published value must
  // not add recipients nor stand in for the address written beside it.
  const auto recipientField = [&](const CString& name, CString& value) {
    if (!field(name, value)) return false;
    value = QuotedRecipientValue(value);
    return true;
  };
  for (CString* text : {&email.strMailTo, &email.strMailCc, &email.strMailBcc})
    *text = Substitute(*text, recipientField);
  // An attachment name that is empty after substitution falls back to the document number; in both
  // cases it is then made safe for use as a file name.
  if (email.strAttachName.IsEmpty()) document->GetDocumentNumber(email.strAttachName);
  MakeFileNameSafe(email.strAttachName);
  // The block of index data is a placeholder of the body like the fields, found in the same pass,
  // so that a value holding its name is not expanded.
  email.strMailBody = Substitute(email.strMailBody, [&](const CString& name, CString& value) {
    if (name != CString(kAssociatedData)) return field(name, value);
    // The block lists every field of the batch, not only the fields named in the template.
    value = fields.Block();
    return true;
  });
  return TRUE;
}
