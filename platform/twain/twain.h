#pragma once
#pragma GCC visibility push(default)
// TWAIN 1.9: the records, constants and entry point that the source manager library
// ("TWAIN_32.DLL" in the program's folder) exports and its callers bind at run time.
//
// Only what this system calls is declared. Records keep their published members. The image
// description keeps TWAIN's packing (TW_IMAGEINFO is 42 bytes), since descriptions travel packed;
// members that hold memory are pointer-sized (TW_MEMREF, TW_HANDLE, TW_INFO::Item). Texts are
// 8-bit, NUL-terminated.

#include "platform/core/wintypes.h"

#include <cstdint>

using TW_INT8 = int8_t;
using TW_INT16 = int16_t;
using TW_INT32 = int32_t;
using TW_UINT8 = uint8_t;
using TW_UINT16 = uint16_t;
using TW_UINT32 = uint32_t;
using TW_BOOL = uint16_t;
using TW_MEMREF = void*;
using TW_HANDLE = HANDLE;  // a global memory handle (GlobalAlloc) or a window handle
using TW_UINTPTR = uintptr_t;
using TW_STR32 = char[34];
using TW_STR255 = char[256];

#pragma pack(push, 2)

// value = Whole + Frac / 65536
struct TW_FIX32 {
  TW_INT16 Whole { 0 };
  TW_UINT16 Frac { 0 };
};

struct TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};

struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth { 0 };
  TW_INT32 ImageLength { 0 };  // -1 when the height is not known before the transfer
  TW_INT16 SamplesPerPixel { 0 };
  TW_INT16 BitsPerSample[8] {};
  TW_INT16 BitsPerPixel { 0 };
  TW_BOOL Planar { 0 };
  TW_INT16 PixelType { 0 };
  TW_UINT16 Compression { 0 };
};

#pragma pack(pop)

static_assert(sizeof(TW_FIX32) == 4 && sizeof(TW_FRAME) == 16 && sizeof(TW_IMAGEINFO) == 42);

struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};

struct TW_IDENTITY {
  TW_UINT32 Id;  // given by the source manager
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};
using pTW_IDENTITY = TW_IDENTITY*;

struct TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

struct TW_PENDINGXFERS {
  TW_UINT16 Count;  // 0xFFFF: more to come, number unknown
  TW_UINT32 Reserved;
};

struct TW_CAPABILITY {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;  // global memory holding one of the containers below
};

struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
};

struct TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];  // NumItems items of ItemType's size follow
};

struct TW_ARRAY {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];
};

struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};

struct TW_MEMORY {
  TW_UINT32 Flags;  // TWMF_ owner and TWMF_POINTER or TWMF_HANDLE
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  TW_MEMORY Memory;
};

struct TW_SETUPFILEXFER {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};

// A source's own settings, opaque to the application: InfoLength bytes in the global block hData.
struct TW_CUSTOMDSDATA {
  TW_UINT32 InfoLength;
  TW_HANDLE hData;
};

// A source's file system (cameras, for example, are its folders); InputName names what to go to.
struct TW_FILESYSTEM {
  TW_STR255 InputName;
  TW_STR255 OutputName;
  TW_MEMREF Context;
  union {
    int Recursive;
    TW_BOOL Subdirectories;
  };
  union {
    TW_INT32 FileType;
    TW_UINT32 FileSystemType;
  };
  TW_UINT32 Size;
  TW_STR32 CreateTimeDate;
  TW_STR32 ModifiedTimeDate;
  TW_UINT32 FreeSpace;
  TW_INT32 NewImageSize;
  TW_UINT32 NumberOfFiles;
  TW_UINT32 NumberOfSnippets;
  TW_UINT32 DeviceGroupMask;
  TW_INT8 Reserved[508];
};

struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Reserved;
};

// A condition's text (DAT_STATUSUTF8): Size counts the text's bytes with its closing zero, and
// UTF8string is global memory the caller frees; both 0 when there is no text.
struct TW_STATUSUTF8 {
  TW_STATUS Status;
  TW_UINT32 Size;
  TW_HANDLE UTF8string;
};

struct TW_EVENT {
  TW_MEMREF pEvent;  // the caller's MSG
  TW_UINT16 TWMessage;
};

// One extended attribute. When the value (item size x NumItems) fits in four bytes it sits in the
// low bytes of Item; otherwise Item is the handle of a global block that holds it.
struct TW_INFO {
  TW_UINT16 InfoID;
  TW_UINT16 ItemType;
  TW_UINT16 NumItems;
  TW_UINT16 CondCode;
  TW_UINTPTR Item;
};

// A count and that many entries.
struct TW_EXTIMAGEINFO {
  TW_UINT32 NumInfos;
  TW_INFO Info[1];
};

// Data groups
#define DG_CONTROL 0x0001L
#define DG_IMAGE 0x0002L

// Data argument types
#define DAT_CAPABILITY 0x0001
#define DAT_EVENT 0x0002
#define DAT_IDENTITY 0x0003
#define DAT_PARENT 0x0004
#define DAT_PENDINGXFERS 0x0005
#define DAT_SETUPMEMXFER 0x0006
#define DAT_SETUPFILEXFER 0x0007
#define DAT_STATUS 0x0008
#define DAT_USERINTERFACE 0x0009
#define DAT_CUSTOMDSDATA 0x000c
#define DAT_STATUSUTF8 0x0011
#define DAT_FILESYSTEM 0x000e
#define DAT_IMAGEINFO 0x0101
#define DAT_IMAGEMEMXFER 0x0103
#define DAT_IMAGENATIVEXFER 0x0104
#define DAT_IMAGEFILEXFER 0x0105
#define DAT_EXTIMAGEINFO 0x010b

// Messages
#define MSG_NULL 0x0000
#define MSG_GET 0x0001
#define MSG_GETCURRENT 0x0002
#define MSG_GETDEFAULT 0x0003
#define MSG_SET 0x0006
#define MSG_RESET 0x0007
#define MSG_QUERYSUPPORT 0x0008
#define MSG_XFERREADY 0x0101
#define MSG_CLOSEDSREQ 0x0102
#define MSG_CLOSEDSOK 0x0103
#define MSG_OPENDSM 0x0301
#define MSG_CLOSEDSM 0x0302
#define MSG_OPENDS 0x0401
#define MSG_CLOSEDS 0x0402
#define MSG_USERSELECT 0x0403
#define MSG_DISABLEDS 0x0501
#define MSG_ENABLEDS 0x0502
#define MSG_ENABLEDSUIONLY 0x0503
#define MSG_PROCESSEVENT 0x0601
#define MSG_ENDXFER 0x0701
#define MSG_STOPFEEDER 0x0702
#define MSG_CHANGEDIRECTORY 0x0801

// Return codes
#define TWRC_SUCCESS 0
#define TWRC_FAILURE 1
#define TWRC_CHECKSTATUS 2
#define TWRC_CANCEL 3
#define TWRC_DSEVENT 4
#define TWRC_NOTDSEVENT 5
#define TWRC_XFERDONE 6

// Condition codes
#define TWCC_SUCCESS 0
#define TWCC_BUMMER 1
#define TWCC_LOWMEMORY 2
#define TWCC_NODS 3
#define TWCC_MAXCONNECTIONS 4
#define TWCC_OPERATIONERROR 5
#define TWCC_BADCAP 6
#define TWCC_BADPROTOCOL 9
#define TWCC_BADVALUE 10
#define TWCC_SEQERROR 11
#define TWCC_BADDEST 12
#define TWCC_CAPUNSUPPORTED 13
#define TWCC_CAPBADOPERATION 14
#define TWCC_CAPSEQERROR 15
#define TWCC_DENIED 16
#define TWCC_PAPERJAM 20
#define TWCC_FILEWRITEERROR 22
#define TWCC_CHECKDEVICEONLINE 23
#define TWCC_NOMEDIA 29

// Item types.
enum : TW_UINT16 {
  TWTY_INT8 = 0x0000,
  TWTY_INT16 = 0x0001,
  TWTY_INT32 = 0x0002,
  TWTY_UINT8 = 0x0003,
  TWTY_UINT16 = 0x0004,
  TWTY_UINT32 = 0x0005,
  TWTY_BOOL = 0x0006,
  TWTY_FIX32 = 0x0007,
  TWTY_FRAME = 0x0008,
  TWTY_STR32 = 0x0009,
  TWTY_STR64 = 0x000a,
  TWTY_STR128 = 0x000b,
  TWTY_STR255 = 0x000c,
  TWTY_STR1024 = 0x000d,
  TWTY_UNI512 = 0x000e,
};

// Containers
#define TWON_ARRAY 3
#define TWON_ENUMERATION 4
#define TWON_ONEVALUE 5

// Capabilities
#define CAP_XFERCOUNT 0x0001
#define CAP_DUPLEXENABLED 0x1013
#define CAP_SERIALNUMBER 0x1024
#define ICAP_COMPRESSION 0x0100
#define ICAP_PIXELTYPE 0x0101
#define ICAP_UNITS 0x0102
#define ICAP_XFERMECH 0x0103
#define ICAP_XRESOLUTION 0x1118
#define ICAP_YRESOLUTION 0x1119

#define TWSX_NATIVE 0
#define TWSX_FILE 1
#define TWSX_MEMORY 2

#define TWUN_INCHES 0

// Compression schemes (TW_IMAGEINFO::Compression).
enum : TW_UINT16 {
  TWCP_NONE = 0,
  TWCP_PACKBITS = 1,
  TWCP_GROUP31D = 2,
  TWCP_GROUP31DEOL = 3,
  TWCP_GROUP32D = 4,
  TWCP_GROUP4 = 5,
  TWCP_JPEG = 6,
  TWCP_LZW = 7,
  TWCP_JBIG = 8,
  TWCP_PNG = 9,
  TWCP_RLE4 = 10,
  TWCP_RLE8 = 11,
  TWCP_BITFIELDS = 12,
};

// Pixel types (TW_IMAGEINFO::PixelType) and pixel flavours.
enum : TW_INT16 { TWPT_BW = 0, TWPT_GRAY = 1, TWPT_RGB = 2 };
enum : TW_UINT16 { TWPF_CHOCOLATE = 0, TWPF_VANILLA = 1 };

#define TWFF_TIFF 0
#define TWFF_BMP 2

#define TWMF_APPOWNS 0x0001
#define TWMF_DSMOWNS 0x0002
#define TWMF_DSOWNS 0x0004
#define TWMF_POINTER 0x0008
#define TWMF_HANDLE 0x0010

// The entry point. pOrigin is the application's identity; pDest is null for the source manager's
// own triplets, else the identity of the open source.
extern "C" {
using DSMENTRYPROC = TW_UINT16 (*)(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                   TW_UINT16 MSG, TW_MEMREF pData);
TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                    TW_MEMREF pData);
}
#pragma GCC visibility pop
