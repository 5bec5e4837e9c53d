#pragma once
// CEmailLog: the day's e-mail log, a text file that grows by one line per image sent:
// "(YYYY/MM/DD - hh:mm):<TAB>path<TAB>size<TAB>YYYY/MM/DD - hh:mm<TAB>" with CR LF, the time of
// the sending and the file's size and last change, all in local time. Size and change stay empty
// when the file cannot be looked at. A line the disk cannot take is cut off again and ends the
// log for the run, so that the file holds whole lines only.

#include "foundation/util/CDPXStdioFile.h"

class CEmailLog {
public:
  // Opens the file, making it when it is missing, and goes to its end; lines are appended. FALSE
  // when a link, a pipe, a folder or a file of more than one name stands at the path.
  BOOL Open(const CString& path);
  BOOL IsOpen() const { return m_bOpen; }
  void WriteSource(const CString& path);
  void WriteText(LPCWSTR text);
  void Close();

private:
  void Write(LPCWSTR text);

  CDPXStdioFile m_file;
  BOOL m_bOpen { FALSE };
};
