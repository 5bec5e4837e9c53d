/*
 * Builds a plug-in's description for an edit control. SetPluginDescription loads the library
 * through a proxy made for the call and reads its info; FormatDescription fills one text template
 * per item, then the whole template with those results. Any failed step shows that step's text
 * instead. All texts come from the kernel's language resources, with <%br%> turned into line
 * breaks.
 */
#include "devices/plugins/CQVPLGDescBox.h"

#include <array>
#include <utility>

#include "devices/plugins/CQVAPIProxy.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"

IMPLEMENT_DYNAMIC(CQVPLGDescBox, CEdit)

namespace {

// Pairs a resource key with the placeholder its value replaces.
struct Item {
  LPCWSTR key;
  LPCWSTR placeholder;
};

// The items of a description, in the order their placeholders are filled in "STR_PLG_DESC".
constexpr std::array<Item, 8> kItems {{
    {u"STR_PLG_DESC_APISHELLVERSION", u"<%apishellversion%>"},
    {u"STR_PLG_DESC_TYPE", u"<%type%>"},
    {u"STR_PLG_DESC_APIVERSION", u"<%apiversion%>"},
    {u"STR_PLG_DESC_VERSION", u"<%version%>"},
    {u"STR_PLG_DESC_NAME", u"<%name%>"},
    {u"STR_PLG_DESC_DESC", u"<%desc%>"},
    {u"STR_PLG_DESC_COPYRIGHT", u"<%copyright%>"},
    {u"STR_PLG_DESC_FILENAME", u"<%filename%>"},
}};

// The template with every placeholder of `items` replaced by its value in one pass, so that a value
// is never searched for placeholders itself.
template <size_t N>
CString FillPlaceholders(const CString& text, const std::array<std::pair<LPCWSTR, LPCWSTR>, N>& items) {
  CString result;
  int start = 0;
  // Each pass finds the earliest placeholder of any item from `start`; a tie keeps the lower
  // index, since only a strictly smaller position replaces it.
  while (start < text.GetLength()) {
    int next = -1;
    size_t which = 0;
    for (size_t i = 0; i < N; ++i) {
      const int at = text.Find(items[i].first, start);
      if (at >= 0 && (next < 0 || at < next)) {
        next = at;
        which = i;
      }
    }
    // No placeholder left: the rest is appended once after the loop.
    if (next < 0) break;
    result += text.Mid(start, next - start);
    result += items[which].second;
    // Resumes after the placeholder, not after the inserted value: in "a<%x%>b" with <%x%> filled
    // by "<%x%>" the result is "a<%x%>b" and the loop ends.
    start = next + CString(items[which].first).GetLength();
  }
  result += text.Mid(start);
  return result;
}

}  // namespace

BOOL CQVPLGDescBox::LoadText(LPCWSTR key, CString& text) { return CQVRCM::LoadText(key, text, QVKernelInstance()); }

BOOL CQVPLGDescBox::LoadTemplate(LPCWSTR key, CString& text) {
  if (!LoadText(key, text)) return FALSE;
  // Runs on the loaded template before any value is filled in, so a value containing <%br%> is
  // left as written.
  text.Replace(u"<%br%>", u"\r\n");
  return TRUE;
}

void CQVPLGDescBox::FormatVersion(DWORD version, CString& text) {
  // Top byte, next byte, then the low 16 bits: 0x01020003 gives "1.2.3".
  text.Format(u"%d.%d.%d", static_cast<int>(version >> 24), static_cast<int>((version >> 16) & 0xFF),
              static_cast<int>(version & 0xFFFF));
}

BOOL CQVPLGDescBox::FormatItem(LPCWSTR key, LPCWSTR placeholder, LPCWSTR value, CString& result) {
  CString itemTemplate;
  if (!LoadTemplate(key, itemTemplate)) return FALSE;
  // A null value fills the placeholder with nothing.
  result = FillPlaceholders<1>(itemTemplate, {{{placeholder, value ? value : u""}}});
  return TRUE;
}

BOOL CQVPLGDescBox::FormatDescription(DWORD shellVersion, DWORD type, DWORD apiVersion, DWORD version,
                                      LPCWSTR name, LPCWSTR description, LPCWSTR copyright, LPCWSTR filename,
                                      CString& result) {
  CString shellText, typeText, apiText, versionText;
  FormatVersion(shellVersion, shellText);
  // The type shows as eight hex digits, e.g. 3 as "0x00000003".
  typeText.Format(u"0x%08x", type);
  FormatVersion(apiVersion, apiText);
  FormatVersion(version, versionText);
  return FormatDescription(shellText, typeText, apiText, versionText, name, description, copyright, filename, result);
}

BOOL CQVPLGDescBox::FormatDescription(LPCWSTR shellVersion, LPCWSTR type, LPCWSTR apiVersion, LPCWSTR version,
                                      LPCWSTR name, LPCWSTR description, LPCWSTR copyright, LPCWSTR filename,
                                      CString& result) {
  // In kItems order, so index i pairs each value with the i-th key and placeholder.
  const std::array<LPCWSTR, 8> values {shellVersion, type, apiVersion, version, name, description, copyright, filename};
  std::array<CString, 8> filled;
  for (size_t i = 0; i < kItems.size(); ++i) {
    // A missing item text fails the whole description.
    if (!FormatItem(kItems[i].key, kItems[i].placeholder, values[i], filled[i])) return FALSE;
  }
  CString whole;
  if (!LoadTemplate(u"STR_PLG_DESC", whole)) return FALSE;
  std::array<std::pair<LPCWSTR, LPCWSTR>, 8> items;
  // The pointers refer into `filled`, which outlives the FillPlaceholders call below.
  for (size_t i = 0; i < kItems.size(); ++i) items[i] = {kItems[i].placeholder, filled[i].GetString()};
  result = FillPlaceholders(whole, items);
  return TRUE;
}

void CQVPLGDescBox::SetPluginDescription(LPCWSTR path, LPCWSTR language) {
  // Nothing to show before the control window exists.
  if (!GetSafeHwnd()) return;
  CString pluginPath(path ? path : u"");
  pluginPath.Trim();
  // A blank path clears the box without loading anything.
  if (pluginPath.IsEmpty()) {
    SetWindowText(u"");
    return;
  }
  CString languageName(language ? language : u"");
  if (languageName.IsEmpty()) CQVRCM::GetCurrentLanguage(languageName);

  // A proxy made for this call alone; its info and language are set before Connect.
  CQVAPIProxy proxy;
  proxy.SetProxyInfo(u"", u"", u"");
  proxy.SetProxyLanguage(languageName);
  LPCWSTR message = nullptr;
  CString text;
  DWORD shellVersion = 0, type = 0, apiVersion = 0, version = 0;
  CString name, description, copyright;
  // Each step runs only after the one before it succeeded, and the first failure picks the message
  // key.
  if (!proxy.Connect(pluginPath)) message = u"STR_PLG_DESC_BADPLUGIN";
  else if (!proxy.GetPluginInfo(shellVersion, type, apiVersion, version)) message = u"STR_PLG_DESC_FAILGETINFO";
  else if (!proxy.GetPluginInfoEx(name, description, copyright)) message = u"STR_PLG_DESC_FAILGETINFOEX";
  else if (!FormatDescription(shellVersion, type, apiVersion, version, name, description, copyright, pluginPath, text))
    message = u"STR_PLG_DESC_UNKNOWNERROR";
  // On failure the message text is loaded into `text` in place of a description.
  if (message) LoadText(message, text);
  // Runs in every branch, so a failure shows its message rather than the box's earlier text.
  SetWindowText(text);
}
