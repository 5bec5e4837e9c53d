#pragma once
// The files a published batch is read from (its index header, its index, the "-M:" profile) lie
// on a disc or in a shared folder: whoever made them may have put a pipe, a device or a file of
// any size under their names. They are read only as plain files (the platform's files refuse
// anything else for reading, without waiting), and only up to these sizes:
//
//   index header ("indexhdr.dat")   8 MB   the most fields a batch may name (20,000) with names
//                                          of 100 characters take 4 MB in UTF-16
//   one line of an index            4 MB   20,000 values of 100 bytes; a longer line is rejected
//                                          like any other bad line, without being held whole
//   profile of a "-M:" start        1 MB   it names three paths
//
// A file refused as a whole is named to the user, with the reason.

#include "platform/core/wintypes.h"

#include <cstddef>

class CIBSWindowLink;

class CIBSFileCheck {
public:
  enum Refusal {
    refusedNone,
    refusedNotPlainFile,  // a pipe, a device or a socket stands under the file's name
    refusedTooLarge,      // the file is larger than its kind may be
  };

  static constexpr ULONGLONG kMostHeaderBytes = 8u << 20;
  static constexpr size_t kMostLineBytes = 4u << 20;
  static constexpr ULONGLONG kMostProfileBytes = 1u << 20;

  // Why a file that could not be opened for reading was refused: refusedNotPlainFile when what
  // stands under its name (links followed) is neither a plain file nor a folder, else refusedNone
  // (missing, no permission: not a refusal of this kind).
  static Refusal OfFailedOpen(LPCWSTR path);
  // The size of the plain file under the name (links followed); 0 for anything else.
  static ULONGLONG SizeOf(LPCWSTR path);
  // Tells the user that the file is not read and why; nothing for refusedNone or without windows.
  // `most` is the size limit the file went past.
  static void Tell(CIBSWindowLink* windows, LPCWSTR path, Refusal refusal, ULONGLONG most);
};
