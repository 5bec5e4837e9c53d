#pragma once
// The queries the search benchmarks ask, each with the extended regular expression that makes grep
// count the same lines: `LC_ALL=C grep -ciE`, anchored to the fields. The value of index field i
// is the (14 + i)th field of a line. grep reads bytes and folds only ASCII letters, which is all
// the patterns hold.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct BenchQuery {
  const char* name;
  bool broad;
  std::vector<std::pair<const char16_t*, const char16_t*>> pairs;
  std::string grep;
};

// Over the large set and its held-out copy (six fields): Customer is the 14th field, City the
// 18th, Department the 19th. One character beyond ASCII is taken as one or two bytes, which counts
// the same hits there.
inline const std::vector<BenchQuery>& SixFieldQueries() {
  static const std::vector<BenchQuery> queries = {
      {"Customer = m*gmbh, City = z?rich*", false, {{u"Customer", u"m*gmbh"}, {u"City", u"z?rich*"}},
       "^([^;]*;){13}m[^;]*gmbh;([^;]*;){3}z(.|..)rich[^;]*(;|$)"},
      {"Department = *al*", true, {{u"Department", u"*al*"}}, "^([^;]*;){18}[^;]*al[^;]*(;|$)"},
      {"City = ?er*", true, {{u"City", u"?er*"}}, "^([^;]*;){17}.er[^;]*(;|$)"},
      {"Customer = a*", true, {{u"Customer", u"a*"}}, "^([^;]*;){13}a[^;]*(;|$)"},
  };
  return queries;
}

// Over the wide set (qv_batchgen --set wide: thirty fields, long free text beyond ASCII): Client
// is the 14th field, Town the 19th, Summary the 28th, Remarks the 39th. A '?' becomes one UTF-8
// character other than the delimiter (the set has none beyond three bytes).
inline const std::vector<BenchQuery>& WideQueries() {
  static const std::string oneChar = "([^;\x80-\xff]|[\xc2-\xdf][\x80-\xbf]|[\xe0-\xef][\x80-\xbf][\x80-\xbf])";
  static const std::vector<BenchQuery> queries = {
      {"Client = k*gmbh, Town = k?ln", false, {{u"Client", u"k*gmbh"}, {u"Town", u"k?ln"}},
       "^([^;]*;){13}k[^;]*gmbh;([^;]*;){4}k" + oneChar + "ln(;|$)"},
      {"Summary = *ung*", true, {{u"Summary", u"*ung*"}}, "^([^;]*;){27}[^;]*ung[^;]*(;|$)"},
      {"Remarks = *an*", true, {{u"Remarks", u"*an*"}}, "^([^;]*;){38}[^;]*an[^;]*(;|$)"},
  };
  return queries;
}

// The command line of both benchmarks, "[--runs N] FOLDER [HELD_OUT_FOLDER [WIDE_FOLDER]]": false
// (with the usage told) when it is not that.
inline bool ReadSetArguments(int argc, char** argv, const char* program, int& runs, std::vector<std::string>& folders) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (!folders.empty() && folders.size() <= 3) return true;
  std::fprintf(stderr, "usage: %s [--runs N] FOLDER [HELD_OUT_FOLDER [WIDE_FOLDER]]\n", program);
  return false;
}
