#pragma once
#pragma GCC visibility push(default)
// MapiMailRecords: the records of one mail for the provider's MAPISendMail, with the UTF-8 texts
// they point into. The message that Message answers points into the object: it is good while the
// object lives and nothing more is added to it.

#include "platform/mapi/MapiTexts.h"
#include "platform/mapi/mapi.h"

#include <vector>

class MapiMailRecords {
public:
  MapiMailRecords() = default;
  MapiMailRecords(const MapiMailRecords&) = delete;
  MapiMailRecords& operator=(const MapiMailRecords&) = delete;

  // `recipClass` is MAPI_TO, MAPI_CC or MAPI_BCC.
  void AddRecipient(ULONG recipClass, const CString& name, const CString& address);
  // An empty `shownName` shows the file under its path.
  void AddFile(const CString& path, const CString& shownName);
  // The mail with the recipients and files added so far.
  MapiMessage Message(const CString& subject, const CString& noteText, FLAGS flags);

private:
  MapiTexts m_texts;
  std::vector<MapiRecipDesc> m_recips;
  std::vector<MapiFileDesc> m_files;
};
#pragma GCC visibility pop
