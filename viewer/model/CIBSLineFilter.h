#pragma once
// Tells from a line of "index.dat" alone whether its document matches a query, for the lines that
// most publishers write: without quotes, their first characters ASCII (so that a column is a byte)
// and cut at a delimiter that is not white space. Such a line's fields lie between its
// delimiters; the filter finds only those the query asks about, checks the document number and
// the values there, and leaves the rest of the line unread. It answers as the full reading
// (CIBSIndexLine) and the query's rules would for the number and the values; whether the line is
// a document at all (enough fields, an image folder) is left to that reading.
//
// Internal to the viewer's model.

#include "viewer/model/CIBSPattern.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class CIBSLineFilter {
public:
  // A condition: the index of an index field and the pattern its value must match when the line
  // has the field.
  using Condition = std::pair<int, CIBSPattern>;

  enum Verdict {
    fails,    // the number or a value does not match
    passes,   // the number and every value the line has match
    unknown,  // the line is not one the filter reads
  };

  // Neither is owned; both must outlive the filter.
  CIBSLineFilter(CIBSPattern& number, std::vector<Condition>& conditions);

  Verdict Check(std::string_view line);

private:
  CIBSPattern& m_number;
  std::vector<Condition>& m_conditions;
  // The delimiters around the values asked about, by their numbers counted from 1, rising; where
  // they stand in the line being checked; and for each condition, the place among them of the
  // delimiter that begins its value (the one that ends it follows).
  std::vector<uint32_t> m_wanted;
  std::vector<uint32_t> m_cuts;
  std::vector<size_t> m_firstCut;
};
