#pragma once

// The stream in which the workbook reader program (sd_xlsread) hands the
// first worksheet of a workbook to the program that started it. Plain C++:
// the reader program links neither Qt nor the rest of core/.
//
// The stream is a sequence of frames, each
//     tag (1 byte) | payload length (4 bytes) | payload
// with every number little-endian. It opens with a Sheet frame (or an Error
// frame), then one frame per non-empty cell in row-major order, and closes
// with an End frame (or an Error frame).

#include <cstdint>
#include <cstring>

namespace XlsStream
{

enum Tag : unsigned char {
    Sheet = 'S', // u32 rows, u16 columns, sheet name (UTF-8)
    Int = 'I', // u32 row, u16 column, i64 value
    Double = 'D', // u32 row, u16 column, f64 value (IEEE 754 bits)
    Text = 'T', // u32 row, u16 column, text (UTF-8)
    Date = 'd', // u32 row, u16 column, "yyyy-MM-dd"
    DateTime = 'm', // u32 row, u16 column, "yyyy-MM-dd HH:mm:ss"
    Time = 't', // u32 row, u16 column, "HH:mm:ss"
    Error = 'X', // i32 code, u32 first detail, u32 second detail
    End = 'E', // u32 number of cell frames sent
};

// What went wrong, in an Error frame.
enum ErrorCode : std::int32_t {
    NoSheet = 1, // the workbook has no worksheet
    SheetUnreadable = 2,
    NoDimensions = 3,
    TooLarge = 4, // details: rows, columns
    CellUnreadable = 5, // details: row, column
    OutOfMemory = 6,
    BadArguments = 7,
    FileMissing = 8,
    Damaged = 9,
    NotWorkbook = 10, // detail: the library's error code
};

// An Excel 8.0 (BIFF8) sheet has at most 65,536 rows and 256 columns, and a
// cell's text at most 32,767 characters (each at most 3 bytes in UTF-8, as
// BIFF8 stores UTF-16 code units).
constexpr std::uint32_t kMaxRows = 65536;
constexpr std::uint32_t kMaxColumns = 256;
constexpr std::uint32_t kMaxTextBytes = 3 * 32767;
constexpr std::uint32_t kMaxSheetNameBytes = 1024;
constexpr std::uint32_t kFrameHeader = 5;
constexpr std::uint32_t kCellHeader = 6;
constexpr std::uint32_t kMaxPayload = kCellHeader + kMaxTextBytes;

inline void putU16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void putU32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void putU64(unsigned char* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::uint16_t getU16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t getU32(const unsigned char* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline std::uint64_t getU64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline std::uint64_t doubleBits(double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline double bitsDouble(std::uint64_t bits)
{
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace XlsStream
