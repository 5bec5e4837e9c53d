/*
 * Win32 base types at fixed widths, distinct handle pointer types, the word, byte and colour
 * packing macros, geometry and time structures, HRESULT values and the error codes carried by
 * GetLastError. The packing macros go through unsigned pointer-sized and 32-bit types so that
 * signs and widths come out as Win32 defines them.
 */
#pragma once
#pragma GCC visibility push(default)
// The Win32 base types, with their Win32 widths on every platform: DWORD and LONG are 32 bits,
// never `long`. Pointer-sized types follow the pointer. Text is UTF-16 (WCHAR is char16_t).

#include <cstddef>
#include <cstdint>

using BOOL = int;
#ifndef TRUE
// Guarded so that a header that defined TRUE and FALSE first keeps its definition.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LPINT = int*;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using FLOAT = float;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

using CHAR = char;
using WCHAR = char16_t;
using TCHAR = WCHAR;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = LPWSTR;
using LPCTSTR = LPCWSTR;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPBOOL = BOOL*;

using COLORREF = DWORD;
using LCID = DWORD;
using LANGID = WORD;
using ATOM = WORD;

// Handles are distinct pointer types, so that overloads and mistakes are caught at compile time.
#define QV_DECLARE_HANDLE(name) \
  struct name##__;              \
  using name = name##__*
using HANDLE = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
// Each macro declares an incomplete struct and a pointer to it, so passing an HWND where an HDC is
// wanted fails to compile; HMODULE is an alias, so it mixes freely with HINSTANCE.
QV_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
QV_DECLARE_HANDLE(HWND);
QV_DECLARE_HANDLE(HMENU);
QV_DECLARE_HANDLE(HDC);
QV_DECLARE_HANDLE(HBITMAP);
QV_DECLARE_HANDLE(HPEN);
QV_DECLARE_HANDLE(HBRUSH);
QV_DECLARE_HANDLE(HFONT);
QV_DECLARE_HANDLE(HRGN);
QV_DECLARE_HANDLE(HPALETTE);
QV_DECLARE_HANDLE(HICON);
QV_DECLARE_HANDLE(HCURSOR);
QV_DECLARE_HANDLE(HACCEL);
QV_DECLARE_HANDLE(HKEY);
QV_DECLARE_HANDLE(HIMAGELIST);
using HGDIOBJ = void*;

// All bits set, which is not null; calls that fail with it must be tested against it, not against
// null.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define MAX_PATH 260
// The largest DWORD; CThreadObject::WaitSignalled treats it as no deadline.
#define INFINITE 0xFFFFFFFFu

// The value goes through DWORD_PTR first, so pointer-sized and negative arguments are cut to their
// bits: LOWORD(-1) is 0xFFFF.
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
// MAKEWORD(0x34, 0x12) is 0x1234, the first byte being the low one.
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | ((static_cast<WORD>(static_cast<BYTE>(b))) << 8)))
// MAKELONG(0x5678, 0x1234) is 0x12345678; the result is a LONG, so a high word above 0x7FFF makes
// it negative: MAKELONG(0, 0xFFFF) is -65536.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | ((static_cast<DWORD>(static_cast<WORD>(b))) << 16)))
// Going through DWORD zero-extends into the 64-bit type, so MAKELPARAM(0, 0xFFFF) is 0xFFFF0000,
// not negative.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// Through short, so a coordinate of 0xFFFF comes back as -1, left of or above the origin.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// Red is the low byte: RGB(1, 2, 3) is 0x030201.
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r)) | ((static_cast<WORD>(static_cast<BYTE>(g))) << 8) | ((static_cast<DWORD>(static_cast<BYTE>(b))) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
// Shifting right by 8 moves green into the low byte, which LOBYTE then takes.
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// number * numerator / denominator without overflow in between, rounded to the nearest integer
// (halves away from zero); -1 for a zero denominator or a result beyond an int.
inline int MulDiv(int number, int numerator, int denominator) {
  // A 64-bit product cannot overflow for two ints. Rounding adds half the divisor toward the
  // product's sign before a truncating division: MulDiv(3, 1, 2) is (3 + 1) / 2 = 2, and
  // MulDiv(-3, 1, 2) is (-3 - 1) / 2 = -2.
  if (denominator == 0) return -1;
  std::int64_t product = std::int64_t(number) * numerator;
  std::int64_t divisor = denominator;
  // Moving the sign onto the product keeps the divisor positive, so the rounding term follows the
  // product alone: MulDiv(3, 1, -2) becomes -3 / 2, giving -2.
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  std::int64_t result = (product + (product < 0 ? -divisor / 2 : divisor / 2)) / divisor;
  // -1 is also a valid result, as for MulDiv(-1, 1, 1), so it does not always mean failure.
  return result > INT32_MAX || result < INT32_MIN ? -1 : int(result);
}

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// Four LONGs laid out as two POINTs, top-left then bottom-right, which CDC's LPtoDP(LPRECT) and
// DPtoLP(LPRECT) rely on.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// One 64-bit value split into 32-bit halves, the low half first.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// CreateThread accepts a pointer to it and does not use it.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PFILETIME = FILETIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

// Results of calls that answer an HRESULT: negative for a failure.
using HRESULT = LONG;
// Positive, so SUCCEEDED holds for it as well as for S_OK.
#define S_OK 0L
#define S_FALSE 1L
// The literal has its top bit set, so as a 32-bit LONG it is negative and FAILED holds for it.
#define E_FAIL static_cast<HRESULT>(0x80004005L)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057L)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// Error codes that the layer reports through GetLastError.
#define ERROR_SUCCESS 0L
// The same value as ERROR_SUCCESS.
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_NOT_LOCKED_BLOCK 158L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// The thread calls set it only on their failure paths, so it means something only after a call has
// reported failure.
DWORD GetLastError();
void SetLastError(DWORD error);
// The Win32 error code that stands for a POSIX errno value.
DWORD ErrorFromErrno(int errnoValue);
#pragma GCC visibility pop
