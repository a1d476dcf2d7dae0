#include "core/XlsFile.h"

#include "core/DataSet.h"

#include <freexl.h>

#include <QDateTime>
#include <QFileInfo>

namespace XlsFile {
namespace {
struct Workbook {
    const void* handle = nullptr;
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
};

QString freexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("文件不存在");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("工作簿已损坏");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足");
    default: return QStringLiteral("不是有效的Excel工作簿 (%1)").arg(code);
    }
}

QVariant cellValue(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: return QVariant(qlonglong(cell.value.int_value));
    case FREEXL_CELL_DOUBLE: return QVariant(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_DATE:
        return QDateTime::fromString(QString::fromUtf8(cell.value.text_value), QStringLiteral("yyyy-MM-dd"));
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromUtf8(cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case FREEXL_CELL_TIME: return QString::fromUtf8(cell.value.text_value);
    default: return {};
    }
}
} // namespace

bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error, QString* sheetName)
{
    dataSet.clearAll();
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        dataSet.clearAll();
        return false;
    };
    if (!QFileInfo(fileName).isFile())
        return fail(freexlError(FREEXL_FILE_NOT_FOUND));
    Workbook book;
    int rc = freexl_open(QFile::encodeName(fileName).constData(), &book.handle);
    if (rc != FREEXL_OK)
        return fail(freexlError(rc));
    unsigned int sheets = 0;
    rc = freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (rc != FREEXL_OK || sheets == 0)
        return fail(QStringLiteral("工作簿中没有工作表"));
    if (freexl_select_active_worksheet(book.handle, 0) != FREEXL_OK)
        return fail(QStringLiteral("无法读取第一个工作表"));
    if (sheetName) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(book.handle, 0, &name) == FREEXL_OK && name)
            *sheetName = QString::fromUtf8(name);
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK)
        return fail(QStringLiteral("无法读取工作表的大小"));

    QStringList fields;
    for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue cell;
        QString name;
        if (rows > 0 && freexl_get_cell_value(book.handle, 0, c, &cell) == FREEXL_OK)
            name = MemDataSet::valueText(cellValue(cell)).trimmed();
        fields << (name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
    }
    dataSet.setFields(fields);
    for (unsigned int r = 1; r < rows; ++r) {
        QList<QVariant> values;
        values.reserve(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(book.handle, r, c, &cell) != FREEXL_OK)
                return fail(QStringLiteral("工作簿已损坏 (第%1行)").arg(r + 1));
            values.append(cellValue(cell));
        }
        dataSet.appendRow(std::move(values));
    }
    dataSet.setActive(true);
    return true;
}

} // namespace XlsFile
