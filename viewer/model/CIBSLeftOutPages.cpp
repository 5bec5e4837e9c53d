#include "viewer/model/CIBSLeftOutPages.h"

#include "foundation/language/CQVRCM.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

CString Text(LPCWSTR key) {
  CString text;
  CQVRCM::LoadText(key, text);
  return text;
}

CString Number(long long n) {
  CString text;
  text.Format(u"%lld", n);
  return text;
}

}  // namespace

void CIBSLeftOutPages::Add(int number, const CString& name, CIBSImage::Refusal reason) {
  Page page;
  page.number = number;
  const int slash = std::max(name.ReverseFind(u'/'), name.ReverseFind(u'\\'));
  page.name = name.Mid(slash + 1);
  page.name.Trim();
  page.reason = reason == CIBSImage::refusalNone ? CIBSImage::refusalUnreadable : reason;
  if (page.reason == CIBSImage::refusalUnreadable) page.present = IsFileThere(name);
  m_pages.push_back(page);
}

BOOL CIBSLeftOutPages::AllLeftOutFor(CIBSImage::Refusal reason) const {
  const auto same = [reason](const Page& page) {
    return CIBSImage::IsUnsupported(reason) ? CIBSImage::IsUnsupported(page.reason) : page.reason == reason;
  };
  return !m_pages.empty() && std::all_of(m_pages.begin(), m_pages.end(), same);
}

BOOL CIBSLeftOutPages::IsFileThere(const CString& path) {
  struct stat status {};
  return !path.IsEmpty() && ::stat(path.ToUtf8().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void CIBSLeftOutPages::Add(int number, DescribeProc describe, void* context) {
  CString name;
  const CIBSImage::Refusal reason = describe ? describe(context, number, name) : CIBSImage::refusalUnreadable;
  Add(number, name, reason);
}

CString CIBSLeftOutPages::DescribePage(int number, const CString& name, CIBSImage::Refusal reason, BOOL present) {
  // Without a file's name there is no telling whether the file is missing or damaged.
  LPCWSTR reasonKey = name.IsEmpty() ? u"TXT_OUTPUT_PAGE_UNREADABLE"
                      : present      ? u"TXT_OUTPUT_PAGE_DAMAGED"
                                     : u"TXT_OUTPUT_PAGE_MISSING";
  if (reason == CIBSImage::refusalOutsideBatch) reasonKey = u"TXT_OUTPUT_PAGE_OUTSIDEBATCH";
  else if (reason == CIBSImage::refusalTooLarge) reasonKey = u"TXT_OUTPUT_PAGE_TOOLARGE";
  else if (CIBSImage::IsUnsupported(reason)) reasonKey = u"TXT_OUTPUT_PAGE_UNSUPPORTED";
  CString why = Text(reasonKey);
  why.Replace(u"<%kind%>", CIBSImage::KindText(reason));
  CString line = Text(name.IsEmpty() ? u"TXT_OUTPUT_PAGE_NUMBER" : u"TXT_OUTPUT_PAGE_NAMED");
  line.Replace(u"<%page%>", Number(number));
  line.Replace(u"<%reason%>", why);
  // Last, so that a file's name is never read as a placeholder.
  line.Replace(u"<%file%>", name);
  return line;
}

CString CIBSLeftOutPages::Message(LPCWSTR key) const {
  CString lines;
  const size_t shown = std::min(m_pages.size(), static_cast<size_t>(kMostLines));
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) lines += u"\n";
    lines += DescribePage(m_pages[i].number, m_pages[i].name, m_pages[i].reason, m_pages[i].present);
  }
  if (m_pages.size() > shown) {
    CString more = Text(u"TXT_OUTPUT_PAGES_MORE");
    more.Replace(u"<%count%>", Number(static_cast<long long>(m_pages.size() - shown)));
    lines += u"\n" + more;
  }
  CString text = Text(key);
  text.Replace(u"<%pages%>", lines);
  return text;
}
