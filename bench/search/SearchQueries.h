#pragma once
// What the search benchmarks share: the queries they ask, the sets of published batches they ask
// them over, and the peers' command lines made from each set's own headers. A field is found by its
// name in the header of each batch, never by a place the bench assumes, and a query or a column that
// names a field a batch lacks stops the bench with a message: a peer cut or matched at another
// field would compare other work.
//
// grep is the peer of a query: `LC_ALL=C grep -ciE`, anchored to the fields, reading bytes and
// folding only ASCII letters, which is all the queries hold. Its pattern is made from the values
// as typed: "*" any run of bytes but the delimiter, "?" one UTF-8 character but the delimiter
// (the sets hold none beyond three bytes), every other character itself; on a quoted line the
// value stands between its quote marks.
//
// The peers read a set as the viewer does as long as its index files are UTF-8 (with or without a
// byte-order mark, which only the first line's first field holds), its lines cut at a one-byte
// delimiter (a tab too) that no value holds, and CR LF or LF at their ends. Index files in UTF-16
// are refused with a message: grep and cut would read other bytes than the viewer's text.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct BenchQuery {
  const char* name;
  bool broad;
  // Field names and values as typed in the new-search dialog, UTF-8.
  std::vector<std::pair<std::string, std::string>> pairs;
};

// Over the large set and its held-out copy (six fields).
inline const std::vector<BenchQuery>& SixFieldQueries() {
  static const std::vector<BenchQuery> queries = {
      {"Customer = m*gmbh, City = z?rich*", false, {{"Customer", "m*gmbh"}, {"City", "z?rich*"}}},
      {"Department = *al*", true, {{"Department", "*al*"}}},
      {"City = ?er*", true, {{"City", "?er*"}}},
      {"Customer = a*", true, {{"Customer", "a*"}}},
  };
  return queries;
}

// Over the wide set (qv_batchgen --set wide: thirty fields, long free text beyond ASCII).
inline const std::vector<BenchQuery>& WideQueries() {
  static const std::vector<BenchQuery> queries = {
      {"Client = k*gmbh, Town = k?ln", false, {{"Client", "k*gmbh"}, {"Town", "k?ln"}}},
      {"Summary = *ung*", true, {{"Summary", "*ung*"}}},
      {"Remarks = *an*", true, {{"Remarks", "*an*"}}},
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

// A published batch of a set as the peers read it: its index file, the field names of its header
// and the delimiter of its lines.
struct BenchBatch {
  std::string index;
  std::vector<std::string> fields;
  char delimiter { ';' };
  bool quoted { false };  // each field of its lines between quote marks

  // The place of the field among the line's fields (0-based: thirteen fields come before the
  // values), -1 when the header does not name it.
  int Place(const std::string& field) const {
    const auto found = std::find(fields.begin(), fields.end(), field);
    return found == fields.end() ? -1 : 13 + static_cast<int>(found - fields.begin());
  }
};

struct BenchSet {
  std::string folder;
  std::vector<BenchBatch> batches;
  uintmax_t bytes { 0 };  // of the index files
};

inline constexpr std::string_view kBenchByteOrderMark = "\xEF\xBB\xBF";

// Whether a file's first line starts with the byte-order mark of UTF-16, either way round.
inline bool BenchIsUtf16(std::string_view first) { return first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF"); }

// The delimiter as it stands for itself in an ERE outside brackets.
inline std::string BenchLiteral(char delimiter) {
  return std::string_view(".[]()+{}|^$*?").find(delimiter) != std::string_view::npos ? std::string("\\") + delimiter
                                                                                      : std::string(1, delimiter);
}

// The text of a header line: without its CR, its blanks and its quote marks around it.
inline std::string BenchHeaderText(std::string line) {
  const auto drop = [&line](const char* what) {
    const size_t first = line.find_first_not_of(what);
    line = first == std::string::npos ? std::string() : line.substr(first, line.find_last_not_of(what) - first + 1);
  };
  drop("\r\n");
  drop("\"");
  drop(" ");
  return line;
}

// The batches below `folder` (each a folder with DOC_CD/Database/indexhdr.dat and index.dat), in
// name order; false with `error` set when there is none, or a header or index cannot be read as
// the peers read them (UTF-8 text, a one-byte delimiter that is not a letter, digit or quote mark).
inline bool ReadBenchSet(const std::string& folder, BenchSet& set, std::string& error) {
  namespace fs = std::filesystem;
  set = BenchSet {folder, {}, 0};
  std::vector<fs::path> roots;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(folder, failure))
    if (fs::exists(entry.path() / "DOC_CD/Database/index.dat", failure)) roots.push_back(entry.path());
  std::sort(roots.begin(), roots.end());
  if (roots.empty()) {
    error = "no published batches in " + folder;
    return false;
  }
  for (const fs::path& root : roots) {
    BenchBatch batch;
    batch.index = (root / "DOC_CD/Database/index.dat").string();
    const std::string headerPath = (root / "DOC_CD/Database/indexhdr.dat").string();
    std::ifstream header(headerPath, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(header, line);) lines.push_back(line);
    if (!lines.empty() && BenchIsUtf16(lines[0])) {
      error = headerPath + " is UTF-16, which the bench's peers do not read";
      return false;
    }
    if (!lines.empty() && lines[0].starts_with(kBenchByteOrderMark)) lines[0].erase(0, 3);
    const int count = lines.size() > 5 ? std::atoi(BenchHeaderText(lines[5]).c_str()) : -1;
    for (size_t i = 6; i < lines.size(); ++i) batch.fields.push_back(BenchHeaderText(lines[i]));
    while (!batch.fields.empty() && batch.fields.back().empty() && static_cast<int>(batch.fields.size()) > count) batch.fields.pop_back();
    if (count < 0 || static_cast<int>(batch.fields.size()) != count) {
      error = "cannot read the field names of " + headerPath;
      return false;
    }
    std::ifstream index(batch.index, std::ios::binary);
    std::string first;
    std::getline(index, first);
    if (BenchIsUtf16(first)) {
      error = batch.index + " is UTF-16, which the bench's peers do not read";
      return false;
    }
    if (first.starts_with(kBenchByteOrderMark)) first.erase(0, 3);
    batch.quoted = first.starts_with("\"");
    const size_t column = batch.quoted ? 5 : 3;
    const unsigned char delimiter = first.size() > column ? static_cast<unsigned char>(first[column]) : 0;
    if ((delimiter < 0x20 && delimiter != '\t') || delimiter >= 0x7F || std::isalnum(delimiter) || delimiter == '"' ||
        delimiter == '\'' || delimiter == '\\') {
      error = "the lines of " + batch.index + " are not cut at a delimiter the bench's peers read";
      return false;
    }
    batch.delimiter = static_cast<char>(delimiter);
    set.bytes += fs::file_size(batch.index, failure);
    set.batches.push_back(std::move(batch));
  }
  return true;
}

// The ERE of one field's value as typed (see above), for lines cut at `delimiter`.
inline std::string BenchValuePattern(const std::string& value, char delimiter) {
  const std::string other = std::string("[^") + delimiter + "]";
  const std::string oneChar = std::string("([^") + delimiter + "\x80-\xff]|[\xc2-\xdf][\x80-\xbf]|[\xe0-\xef][\x80-\xbf][\x80-\xbf])";
  std::string pattern;
  for (const char c : value) {
    if (c == '*') pattern += other + "*";
    else if (c == '?') pattern += oneChar;
    else if (std::string_view(".[]()+{}|^$\\").find(c) != std::string_view::npos) pattern += std::string("\\") + c;
    else pattern += c;
  }
  return pattern;
}

// The ERE that matches the lines of `batch` whose fields hold the query's values, anchored to the
// fields; with no values, the lines that have every field of the header. False with `error` set
// when the header lacks a field the query names.
inline bool BenchLinePattern(const BenchBatch& batch, const BenchQuery& query, std::string& pattern, std::string& error) {
  std::map<int, std::string> values;
  for (const auto& [field, value] : query.pairs) {
    const int place = batch.Place(field);
    if (place < 0) {
      error = "the query \"" + std::string(query.name) + "\" names the field \"" + field + "\", which " + batch.index +
              " does not have";
      return false;
    }
    const std::string quote = batch.quoted ? "\"" : "";
    values[place] = quote + BenchValuePattern(value, batch.delimiter) + quote;
  }
  const std::string cut = BenchLiteral(batch.delimiter);
  const std::string field = "([^" + std::string(1, batch.delimiter) + "]*" + cut + ")";
  if (values.empty()) {
    pattern = "^" + field + "{" + std::to_string(12 + batch.fields.size()) + "}";
    return true;
  }
  pattern = "^";
  int at = 0;  // the field the pattern has come to
  for (const auto& [place, value] : values) {
    if (place > at) pattern += field + "{" + std::to_string(place - at) + "}";
    pattern += value;
    at = place;
    if (&value != &values.rbegin()->second) {
      pattern += cut;
      ++at;
    }
  }
  // A line that ends in CR LF holds the CR in grep's line.
  pattern += "(" + cut + "|\r?$)";
  return true;
}

// A shell word.
inline std::string BenchQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One shell command that prints grep's counts of the query's lines over the set, one file group a
// line; grep finding nothing is no failure. False with `error` set as BenchLinePattern sets it.
inline bool BenchGrepCommand(const BenchSet& set, const BenchQuery& query, std::string& command, std::string& error) {
  // Files whose headers put the fields at the same places share one grep.
  std::vector<std::pair<std::string, std::string>> groups;  // pattern, files
  for (const BenchBatch& batch : set.batches) {
    std::string pattern;
    if (!BenchLinePattern(batch, query, pattern, error)) return false;
    const auto group = std::find_if(groups.begin(), groups.end(), [&pattern](const auto& g) { return g.first == pattern; });
    if (group == groups.end()) groups.emplace_back(pattern, " " + BenchQuoted(batch.index));
    else group->second += " " + BenchQuoted(batch.index);
  }
  command.clear();
  for (const auto& [pattern, files] : groups)
    command += (command.empty() ? "" : " && ") + std::string("{ LC_ALL=C grep -chiE ") + BenchQuoted(pattern) + files + " || [ $? -eq 1 ]; }";
  return true;
}

// The sum of the counts grep printed, one a line.
inline long long BenchSumOfCounts(const std::string& output) {
  std::istringstream lines(output);
  long long sum = 0;
  for (std::string line; std::getline(lines, line);) sum += std::atoll(line.c_str());
  return sum;
}
