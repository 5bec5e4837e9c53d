/*
 * Builds the recipient and file arrays of one mail. Every text is kept as a UTF-8 copy in m_texts,
 * so the records' pointers stay valid, and Message then points a MapiMessage at both arrays.
 */
#include "platform/mapi/MapiMailRecords.h"

void MapiMailRecords::AddRecipient(ULONG recipClass, const CString& name, const CString& address) {
  MapiRecipDesc recip {};
  recip.ulRecipClass = recipClass;
  recip.lpszName = m_texts.Keep(name);
  recip.lpszAddress = m_texts.Keep(address);
  m_recips.push_back(recip);
}

void MapiMailRecords::AddFile(const CString& path, const CString& shownName) {
  MapiFileDesc file {};
  // In Simple MAPI an nPosition of -1 asks for no particular place in the note text.
  file.nPosition = 0xFFFFFFFFu;
  file.lpszPathName = m_texts.Keep(path);
  // An empty shown name falls back to the path itself.
  file.lpszFileName = m_texts.Keep(shownName.IsEmpty() ? path : shownName);
  m_files.push_back(file);
}

MapiMessage MapiMailRecords::Message(const CString& subject, const CString& noteText, FLAGS flags) {
  MapiMessage message {};
  message.lpszSubject = m_texts.Keep(subject);
  message.lpszNoteText = m_texts.Keep(noteText);
  message.flFlags = flags;
  message.nRecipCount = static_cast<ULONG>(m_recips.size());
  // Empty arrays are handed over as null with a count of zero.
  message.lpRecips = m_recips.empty() ? nullptr : m_recips.data();
  message.nFileCount = static_cast<ULONG>(m_files.size());
  message.lpFiles = m_files.empty() ? nullptr : m_files.data();
  return message;
}
