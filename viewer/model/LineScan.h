#pragma once
// Scans of a line of the index that a search makes for every line it reads: where some of its
// delimiters stand, and where a plain text stands without regard to the case of ASCII letters.
// Where the processor has AVX2 both go 32 bytes at a time and look closer only where a block holds
// what they seek; elsewhere they go eight or sixteen bytes at a time.
//
// Internal to the viewer's model.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace LineScan {

// Finds the delimiters numbered `wanted` (counting from 1 at the line's start, rising, `count` of
// them) and notes where each stands in `at`. Answers how many delimiters the line has, counted up
// to the last one wanted: a line that has that one answers its number.
size_t FindDelimiters(std::string_view line, char delimiter, const uint32_t* wanted, size_t count, uint32_t* at);

// Where `literal` (lower-case, not empty) first stands in `text`, ASCII letters of either case
// taken as the same; npos when it does not.
size_t FindNoCase(std::string_view text, std::string_view literal);

}  // namespace LineScan
