// sd_xlsread <workbook>: reads the first worksheet (in workbook order) of an
// Excel 8.0 workbook through FreeXL and writes it to standard output in the
// frames of core/XlsStream.h.
//
// The desk never opens a workbook with FreeXL itself: it runs this program
// with limits on memory and processor time and reads its output. A damaged
// or hostile workbook that makes the library crash, read wild memory or
// allocate without end so ends only this process, and the desk reports it.
#include "core/XlsStream.h"

#include <freexl.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// Writes the stream's frames, each a tag byte, a 32-bit payload size and the payload. The first
// failed write clears m_ok and turns later writes into no-ops, so callers need not check each call
// and can ask ok() when it suits them.
class FrameWriter
{
public:
    explicit FrameWriter(std::FILE* out)
        : m_out(out)
    {
    }

    [[nodiscard]] bool ok() const { return m_ok; }

    void frame(XlsStream::Tag tag, const unsigned char* payload, std::uint32_t size)
    {
        unsigned char head[XlsStream::kFrameHeader];
        head[0] = tag;
        XlsStream::putU32(head + 1, size);
        write(head, sizeof head);
        write(payload, size);
    }

    void sheet(std::uint32_t rows, std::uint16_t columns, const char* name)
    {
        // Four bytes of rows and two of columns come before the name, hence the 6. The name has no
        // terminator; its length is the frame size less 6, and a null name gives a frame of just 6
        // bytes.
        unsigned char payload[6 + XlsStream::kMaxSheetNameBytes];
        XlsStream::putU32(payload, rows);
        XlsStream::putU16(payload + 4, columns);
        const std::uint32_t length = utf8Prefix(name, XlsStream::kMaxSheetNameBytes);
        if (length > 0)
            std::memcpy(payload + 6, name, length);
        frame(XlsStream::Sheet, payload, 6 + length);
    }

    // Integers and doubles share this layout of cell position and eight bytes of value; the tag
    // alone tells the reader how to take the bits.
    void number(XlsStream::Tag tag, std::uint32_t row, std::uint16_t column, std::uint64_t bits)
    {
        unsigned char payload[XlsStream::kCellHeader + 8];
        cellHeader(payload, row, column);
        XlsStream::putU64(payload + XlsStream::kCellHeader, bits);
        frame(tag, payload, sizeof payload);
    }

    // Header and text are written separately, which spares a buffer of kMaxTextBytes. The size
    // must therefore be worked out first and cover the cell header too: "abc" gives kCellHeader +
    // 3.
    void text(XlsStream::Tag tag, std::uint32_t row, std::uint16_t column, const char* text)
    {
        const std::uint32_t length = utf8Prefix(text, XlsStream::kMaxTextBytes);
        unsigned char head[XlsStream::kFrameHeader + XlsStream::kCellHeader];
        head[0] = tag;
        XlsStream::putU32(head + 1, XlsStream::kCellHeader + length);
        cellHeader(head + XlsStream::kFrameHeader, row, column);
        write(head, sizeof head);
        write(reinterpret_cast<const unsigned char*>(text), length);
    }

    // The meaning of the two numbers depends on the code: rows and columns for TooLarge, the
    // cell's row and column for CellUnreadable, FreeXL's result for NotWorkbook.
    void error(std::int32_t code, std::uint32_t first = 0, std::uint32_t second = 0)
    {
        unsigned char payload[12];
        XlsStream::putU32(payload, static_cast<std::uint32_t>(code));
        XlsStream::putU32(payload + 4, first);
        XlsStream::putU32(payload + 8, second);
        frame(XlsStream::Error, payload, sizeof payload);
    }

    void end(std::uint32_t cells)
    {
        unsigned char payload[4];
        XlsStream::putU32(payload, cells);
        frame(XlsStream::End, payload, sizeof payload);
    }

private:
    static void cellHeader(unsigned char* p, std::uint32_t row, std::uint16_t column)
    {
        XlsStream::putU32(p, row);
        XlsStream::putU16(p + 4, column);
    }

    // Length of the longest prefix of `text` of at most `limit` bytes that
    // does not end inside a UTF-8 sequence.
    static std::uint32_t utf8Prefix(const char* text, std::uint32_t limit)
    {
        if (!text)
            return 0;
        std::uint32_t length = 0;
        // The limit is tested before the byte is read, so at most limit + 1 bytes of the text are
        // looked at, the last one by the check below.
        while (length < limit && text[length])
            ++length;
        // Only a cut text needs this. With limit 2, the bytes 61 C3 A9 stop at length 2; A9 is a
        // continuation byte, so the length drops to 1, where C3 starts a sequence, and only "a" is
        // kept.
        if (text[length] && length == limit)
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                --length;
        return length;
    }

    void write(const unsigned char* data, std::size_t size)
    {
        if (m_ok && size > 0 && std::fwrite(data, 1, size, m_out) != size)
            m_ok = false;
    }

    std::FILE* m_out;
    bool m_ok = true;
};

// Owns the FreeXL handle, so each early return in readSheet() and an exception passing through it
// close the workbook. Copying is barred because two owners would close the same handle twice.
struct Workbook {
    const void* handle = nullptr;
    Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
};

// The stream's tag for a cell that FreeXL gives as text; 0 for any other.
int textTag(unsigned char type)
{
    switch (type) {
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return XlsStream::Text;
    case FREEXL_CELL_DATE:
        return XlsStream::Date;
    case FREEXL_CELL_DATETIME:
        return XlsStream::DateTime;
    case FREEXL_CELL_TIME:
        return XlsStream::Time;
    default:
        return 0;
    }
}

// Any result without a code of its own goes out as NotWorkbook together with FreeXL's number, so
// the cause is not lost.
void openError(int rc, FrameWriter& out)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return out.error(XlsStream::FileMissing);
    case FREEXL_CRAFTED_FILE:
        return out.error(XlsStream::Damaged);
    case FREEXL_INSUFFICIENT_MEMORY:
        return out.error(XlsStream::OutOfMemory);
    default:
        return out.error(XlsStream::NotWorkbook, static_cast<std::uint32_t>(rc));
    }
}

// Sends one Sheet frame, the cells row by row and then End; a failure sends an Error frame instead
// and stops. Since cells go out as they are read, an Error can follow cells already sent.
void readSheet(const char* path, FrameWriter& out)
{
    Workbook book;
    const int rc = freexl_open(path, &book.handle);
    if (rc != FREEXL_OK)
        return openError(rc, out);
    unsigned int sheets = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return out.error(XlsStream::NoSheet);
    // Dimensions and cell values are those of the active worksheet, so the selection has to come
    // before both.
    if (freexl_select_active_worksheet(book.handle, 0) != FREEXL_OK)
        return out.error(XlsStream::SheetUnreadable);
    const char* name = nullptr;
    // A sheet whose name cannot be read is still sent, with an empty name.
    if (freexl_get_worksheet_name(book.handle, 0, &name) != FREEXL_OK)
        name = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK)
        return out.error(XlsStream::NoDimensions);
    // Checked before the Sheet frame, so a sheet over the limits sends nothing but the error.
    if (rows > XlsStream::kMaxRows || columns > XlsStream::kMaxColumns)
        return out.error(XlsStream::TooLarge, rows, columns);
    out.sheet(rows, columns, name);

    std::uint32_t cells = 0;
    // Output is checked once a row; after a failure the rest of that row is still read, but its
    // writes do nothing.
    for (unsigned int r = 0; r < rows && out.ok(); ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(book.handle, r, c, &cell) != FREEXL_OK)
                return out.error(XlsStream::CellUnreadable, r, c);
            // The sign is carried into all 64 bits: -1 goes out as 64 one bits.
            if (cell.type == FREEXL_CELL_INT)
                out.number(XlsStream::Int, r, c, static_cast<std::uint64_t>(std::int64_t(cell.value.int_value)));
            else if (cell.type == FREEXL_CELL_DOUBLE)
                out.number(XlsStream::Double, r, c, XlsStream::doubleBits(cell.value.double_value));
            else if (const int tag = textTag(cell.type))
                out.text(XlsStream::Tag(tag), r, c, cell.value.text_value);
            else
                continue; // empty
            // Empty cells send no frame and are not counted: a row of three with an empty middle
            // adds 2, and the column numbers show the gap.
            ++cells;
        }
    }
    out.end(cells);
}

} // namespace

int main(int argc, char** argv)
{
    // Static because stdout still uses the buffer when it is closed after main() returns; it must
    // be set before the first write.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    FrameWriter out(stdout);
    if (argc != 2) {
        out.error(XlsStream::BadArguments);
    } else {
        try {
            readSheet(argv[1], out);
        } catch (const std::bad_alloc&) {
            out.error(XlsStream::OutOfMemory);
        }
    }
    // Buffered bytes may fail only at the flush, so it comes before ok() is asked. The exit code
    // tells whether the stream was written, not whether the workbook was read: a missing file
    // sends an Error frame and still gives 0.
    return std::fflush(stdout) == 0 && out.ok() ? 0 : 1;
}
