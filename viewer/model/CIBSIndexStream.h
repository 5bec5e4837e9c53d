#pragma once
// An index file read from its start in pieces of whole lines, as CIBSIndexText gives them, so that
// a search holds a small window of the file rather than all of it. Only UTF-8 text (with or without
// its byte-order mark) is read this way; a file in another encoding, or one whose lines are not all
// valid UTF-8, asks for the whole text (CIBSIndexText), which decodes it as a whole.
//
// A line longer than CIBSFileCheck::kMostLineBytes is given as an empty line, as the whole text
// gives it, and never lies in the window whole: the window grows to hold a line up to that size
// and no further.
//
// With a progress record, every piece read is counted there, and a stop asked for there ends the
// reading before the next piece (stepStopped).

#include "platform/core/CFile.h"
#include "platform/core/wintypes.h"
#include "viewer/model/CIBSFileCheck.h"
#include "viewer/model/CIBSReadProgress.h"

#include <memory>
#include <string_view>

class CIBSIndexStream {
public:
  enum Step {
    stepLine,       // `line` holds the next line
    stepEnd,        // every line was given
    stepFailed,     // the file could not be read
    stepWholeText,  // the file must be decoded as a whole: what was given so far does not count
    stepStopped,    // the progress record asked for the stop
  };

  CIBSIndexStream();
  ~CIBSIndexStream();

  // FALSE when the file cannot be opened for reading; GetRefusal then tells whether it was
  // refused for not being a plain file.
  BOOL Open(LPCWSTR path);
  // The record (not owned; none at first) told what is read from now until the file is closed.
  void SetProgress(CIBSReadProgress* progress) { m_pProgress = progress; }
  CIBSFileCheck::Refusal GetRefusal() const { return m_refusal; }
  void Close();
  // The next line without its line end, cut at a NUL character.
  Step Next(std::string_view& line);

private:
  // Moves the unread rest to the front and reads on, until the window holds at least one whole
  // line or the file's end; checks the new lines' encoding.
  Step Fill();
  // Reads past the rest of a line too long to be held, up to and over its line feed; what follows
  // that is left at the window's start. False when the file ended first or the stop was asked for.
  bool SkipLongLine();
  // Reads the next piece into `to`, counted; 0 at the end of the file or once the stop is asked for.
  UINT ReadPiece(char* to, size_t most);

  std::unique_ptr<CFile> m_pFile;
  CIBSReadProgress* m_pProgress { nullptr };
  bool m_bStopped { false };
  std::unique_ptr<char[]> m_pBuffer;
  size_t m_nCapacity { 0 };
  size_t m_nSize { 0 };   // bytes in the window
  size_t m_nPos { 0 };    // where the next line starts
  size_t m_nLines { 0 };  // where the window's whole lines end
  bool m_bAtEnd { false };
  bool m_bStarted { false };
  bool m_bHasNul { false };
  bool m_bLongLine { false };  // a line too long to be held was read past: it is given next
  CIBSFileCheck::Refusal m_refusal { CIBSFileCheck::refusedNone };
};
