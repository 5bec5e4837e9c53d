#pragma once
// The lines of a note written in a page's cell (why the page is not shown, or that part of it is
// damaged), laid out to lie inside the cell whatever the layout makes its size and whatever the
// language makes its words. Each paragraph is wrapped at blanks and after hyphens; a word wider
// than the cell is broken, after a hyphen of it where one lets a part fit, else between
// characters. When the lines are more than the cell's height takes, the last one that fits ends
// the note with "...".

#include "platform/core/CString.h"
#include "platform/gdi/CDC.h"

#include <functional>
#include <vector>

struct CellNoteLine {
  CString text;
  CRect rect;  // one line high, as wide as the area; the text is centred in it
};

// The lines of `text` (paragraphs split at line breaks) for a box `width` wide that takes
// `mostLines` lines, `measure` giving the width of a text. None when not even one character fits.
std::vector<CString> WrapCellNote(const CString& text, int width, int mostLines,
                                  const std::function<int(const CString&)>& measure);

// The lines of `text` in `area` as `dc` measures them in its font: centred down the area with
// `centreDown`, else from its top. None when the area is not one line high.
std::vector<CellNoteLine> LayOutCellNote(CDC& dc, const CString& text, const CRect& area, BOOL centreDown);
