#include "desk/stock/StockFiles.h"

#include "core/CsvFile.h"
#include "core/GlobalUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/BulkRows.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/RowNotes.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace StockFiles
{

const QString kTemplateLine = QStringLiteral("*型号,品牌,封装,*数量,年份,包装,进价,定价,位置,Marking,备注,描述,编码");

namespace
{

// Columns of the import file.
enum ImportColumn {
    ColModel,
    ColProductor,
    ColPackage,
    ColQuantity,
    ColProductDate,
    ColPackaging,
    ColCostPrice,
    ColPrice,
    ColLocation,
    ColMarking,
    ColMemo,
    ColDescription,
    ColCompanyCode
};

/// A number cell: its value when its text reads wholly as a finite number
/// ("-", "abc" and "1..2" do not), else 0.
double numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

double numberOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    default:
        return numberOf(MemDataSet::valueText(value));
    }
}

QString textOf(const QString& text)
{
    return text;
}

QString textOf(const QVariant& value)
{
    return MemDataSet::valueText(value);
}

/// The stock line of one import row (a list of cells, missing cells
/// blank); false for a row without a model or a quantity.
template <typename Row> bool lineOf(const Row& row, TModelsimpleIC& line)
{
    const auto text = [&row](int c) { return c < row.size() ? textOf(row[c]) : QString(); };
    const QString model = text(ColModel);
    const QString quantity = text(ColQuantity);
    if (model.trimmed().isEmpty() || quantity.trimmed().isEmpty())
        return false;
    line = TModelsimpleIC {};
    line.PModel = model;
    line.PProductor = text(ColProductor);
    line.PPackage = text(ColPackage);
    line.PQuantity = numberOf(row[ColQuantity]);
    line.PProductDate = text(ColProductDate);
    line.Packaging = text(ColPackaging);
    line.PCostPrice = ColCostPrice < row.size() ? numberOf(row[ColCostPrice]) : 0;
    line.PPrice = ColPrice < row.size() ? numberOf(row[ColPrice]) : 0;
    line.StoreLocation = text(ColLocation);
    line.Marking = text(ColMarking);
    line.PMemo = text(ColMemo);
    line.Description = text(ColDescription);
    line.CompanyCode = text(ColCompanyCode);
    line.AddUserID = CurUserID;
    line.UpdateUserID = CurUserID;
    return true;
}

/// Collects import rows and hands them to the stock business in chunks.
class ImportSink
{
public:
    explicit ImportSink(ImportSummary& summary)
        : m_summary(summary)
    {
        m_chunk.reserve(kImportChunk);
    }
    /// A row that begins on line `fileLine` of the file (the titles are
    /// the first).
    template <typename Row> void row(const Row& r, qint64 fileLine)
    {
        ++m_summary.total;
        TModelsimpleIC line;
        if (!lineOf(r, line)) {
            note(RowNotes::note(int(fileLine), QStringLiteral("没有型号或数量")));
            return;
        }
        for (const QString* text :
            { &line.PModel, &line.PProductor, &line.PProductDate, &line.PPackage, &line.StoreLocation, &line.Marking,
                &line.PMemo, &line.Description, &line.Packaging, &line.CompanyCode }) {
            if (SqlDialect::holdsNulChar(*text)) {
                note(RowNotes::note(int(fileLine), QStringLiteral("含有无法保存的字符")));
                return;
            }
        }
        ++m_summary.valid;
        m_chunk << std::move(line);
        if (m_chunk.size() >= kImportChunk)
            flush();
    }
    void flush()
    {
        if (m_chunk.isEmpty())
            return;
        int stored = 0;
        BllSimpleIC::Add(m_chunk, &stored);
        m_summary.stored += stored;
        m_chunk.clear();
        // A large import into a small stock: the planner learns the table's
        // new size each time the lines added double.
        if (m_summary.stored >= m_nextRefresh) {
            m_nextRefresh = m_summary.stored * 2;
            TBaseDbMrg& pool = *DataModule1->DBOperate;
            const QString refresh = SqlDialect::refreshStatistics(pool.GetConn()->backend(), QStringLiteral("ic"));
            if (!refresh.isEmpty())
                pool.ExecAnSql(refresh);
        }
    }

private:
    void note(const QString& text)
    {
        if (++m_summary.noted <= kNotesKept)
            m_summary.notes << text;
    }

    ImportSummary& m_summary;
    QList<TModelsimpleIC> m_chunk;
    int m_nextRefresh = kImportChunk;
};

} // namespace

ImportSummary importFile(const QString& fileName, const Progress& progress)
{
    ImportSummary summary;
    const QString extension = QLatin1Char('.') + QFileInfo(fileName).suffix().toUpper();
    const bool xls = extension == QLatin1String(".XLS");
    const bool csv = extension == QLatin1String(".CSV");
    // The rows go in one piece of work: stored whole, or not at all.
    StockEntryGrid::Batch batch;
    if (!batch.active()) {
        summary.error = QStringLiteral("无法开始数据库事务");
        return summary;
    }
    ImportSink sink(summary);
    if (xls) {
        // A workbook holds at most 65,536 rows: read whole.
        MemDataSet sheet;
        if (!DataModule1->ImportXls(fileName, sheet)) {
            summary.error = DataModule1->lastImportError();
            return summary;
        }
        if (sheet.fieldCount() <= kTemplateColumns) {
            summary.tooFewColumns = true;
            return summary;
        }
        for (int r = 0; r < sheet.RecordCount(); ++r) {
            sink.row(sheet.row(r), r + 2);
            if (progress && (r + 1) % 1000 == 0 && !progress(r + 1, sheet.RecordCount())) {
                summary.cancelled = true;
                return summary;
            }
        }
    } else if (csv) {
        // A CSV file may hold millions of rows: read a piece at a time.
        const qint64 size = QFileInfo(fileName).size();
        bool titles = true;
        qint64 read = 0;
        QString error;
        CsvFile::Reader reader;
        const bool ok = reader.open(fileName, &error)
            && reader.forEachRow(
                [&](const QStringList& row) {
                    if (titles) {
                        titles = false;
                        if (row.size() <= kTemplateColumns) {
                            summary.tooFewColumns = true;
                            return false;
                        }
                        return true;
                    }
                    sink.row(row, reader.rowLine());
                    if (progress && summary.total % 1000 == 0 && !progress(read, size)) {
                        summary.cancelled = true;
                        return false;
                    }
                    return true;
                },
                &error, [&read](qint64 bytes) { read = bytes; });
        if (!ok) {
            summary.error = error;
            return summary;
        }
        if (titles)
            summary.tooFewColumns = true; // an empty file has no columns
        if (summary.tooFewColumns || summary.cancelled)
            return summary;
    } else {
        summary.tooFewColumns = true; // nothing read
        return summary;
    }
    sink.flush();
    if (progress && !progress(1, 1)) {
        summary.cancelled = true;
        summary.stored = 0;
        return summary;
    }
    if (!batch.commit()) {
        summary.error = QStringLiteral("数据库未能提交");
        summary.stored = 0;
    }
    return summary;
}

const QList<ExportLayout>& exportLayouts()
{
    static const QStringList sites { QStringLiteral("PModel"), QStringLiteral("PQuantity"),
        QStringLiteral("PProductor"), QStringLiteral("PPackage"), QStringLiteral("PProductDate"),
        QStringLiteral("PMemo") };
    static const QString siteHeader = QStringLiteral("型号,数量,厂家,封装,批号,备注说明");
    static const QList<ExportLayout> layouts {
        { QStringLiteral("Molte"),
            { QStringLiteral("PModel"), QStringLiteral("PProductor"), QStringLiteral("PPackage"),
                QStringLiteral("PQuantity"), QStringLiteral("PProductDate"), QStringLiteral("Packaging"),
                QStringLiteral("PCostPrice"), QStringLiteral("PPrice"), QStringLiteral("StoreLocation"),
                QStringLiteral("Marking"), QStringLiteral("PMemo"), QStringLiteral("Description"),
                QStringLiteral("CompanyCode") },
            QStringLiteral("型号,生产厂商,封装,数量,批号,包装,成本价,销售价,仓库位置,Mark,备注,描述,编码"),
            QStringLiteral("导出Molte格式") },
        { QStringLiteral("IC交易网"), sites, siteHeader, QStringLiteral("导出IC交易网格式") },
        { QStringLiteral("盛明网"), sites, siteHeader, QStringLiteral("导出维库格式") },
        { QStringLiteral("华强网"),
            { QStringLiteral("PModel"), QStringLiteral("PProductor"), QStringLiteral("PProductDate"),
                QStringLiteral("PPackage"), QStringLiteral("PQuantity"), QStringLiteral("PPrice"),
                QStringLiteral("Description"), QStringLiteral("StoreLocation"), QStringLiteral("CompanyCode"),
                QStringLiteral("PCostPrice"), QStringLiteral("PMemo") },
            QStringLiteral("型号,生产厂商,批号,封装,数量,销售价,交易说明,仓库位置,供应商及电话,成本价,备注"),
            QStringLiteral("导出华强网格式") },
    };
    return layouts;
}

QString exportCondition(const QStringList& codes, bool positiveOnly, SqlParams& params)
{
    QStringList conditions;
    if (!codes.isEmpty()) {
        conditions << QStringLiteral("CompanyCode in ")
                + BulkRows::textList(DataModule1->DBOperate->GetConn()->backend(), QStringLiteral("sd_codes"));
        params.insert(QStringLiteral("sd_codes"), BulkRows::json(codes));
    }
    if (positiveOnly)
        conditions << QStringLiteral("PQuantity > 0");
    return conditions.join(QStringLiteral(" and "));
}

namespace
{

/// Why an export file cannot take the name `name`: something there that is
/// not a file (a symbolic link is replaced itself, wherever it leads).
/// Empty when nothing or a file is there.
QString targetProblem(const QString& name)
{
    const QFileInfo info(name);
    if (info.isSymLink() || !info.exists() || info.isFile())
        return {};
    return info.isDir() ? QStringLiteral("同名的文件夹已存在") : QStringLiteral("同名的不是普通文件");
}

/// One export file being written: kept under a name of its own ("1.CSV.part")
/// until every file is written, so a failure or a cancel leaves the
/// earlier export's files as they were. No file is synced to the disk: an
/// export is made again in seconds.
class ExportFile
{
public:
    ExportFile(const QString& name, const QString& header)
        : m_name(name)
        , m_file(name + QStringLiteral(".part"))
    {
        // Unbuffered: the export fills pieces of its own, and a failed
        // write leaves the system's reason in errno.
        m_reason = targetProblem(name);
        if (m_reason.isEmpty()) {
            m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
            if (!m_ok)
                fail();
        }
        m_buffer.reserve(kFlushChars + 4096);
        m_buffer += header;
        m_buffer += QLatin1String("\r\n");
    }
    ~ExportFile()
    {
        m_file.close();
        if (!m_placed)
            m_file.remove();
    }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    void line(const QString& text)
    {
        m_buffer += text;
        m_buffer += QLatin1String("\r\n");
        if (m_buffer.size() >= kFlushChars)
            flush();
    }
    /// Writes what is left and closes the file; false with the reason kept.
    bool finish()
    {
        if (std::exchange(m_finished, true))
            return m_ok;
        flush();
        if (m_ok && !m_encoder.readsBack())
            m_ok = writeAgainAsUtf8();
        errno = 0;
        if (m_ok && !m_file.flush())
            fail();
        m_file.close();
        if (m_ok && m_file.error() != QFileDevice::NoError)
            fail();
        return m_ok;
    }
    /// Puts the written file in place of its name (replacing what is there).
    bool place()
    {
        if (!renameFile(m_file.fileName(), m_name, &m_reason))
            return false;
        m_placed = true;
        return true;
    }
    /// Which file failed and why.
    [[nodiscard]] QString error() const
    {
        return QStringLiteral("不能写入文件“%1”：%2").arg(QDir::toNativeSeparators(m_name), m_reason);
    }
    [[nodiscard]] const QString& name() const { return m_name; }

    /// rename(2), replacing `to` in one step; false with the system's reason.
    static bool renameFile(const QString& from, const QString& to, QString* reason)
    {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        *reason = failureReason(errno);
        return false;
    }

private:
    static constexpr qsizetype kFlushChars = 1 << 20;
    void fail()
    {
        const int error = errno;
        m_ok = false;
        m_reason = error != 0 ? failureReason(error) : m_file.errorString();
    }
    void flush()
    {
        if (m_ok && !m_buffer.isEmpty()) {
            const QByteArray bytes = m_encoder.encode(m_buffer);
            errno = 0;
            if (m_file.write(bytes) != bytes.size())
                fail();
        }
        m_buffer.clear();
    }
    /// The GB18030 bytes would read back as other text (see
    /// platform/TextCodec.h): the file is written again as UTF-8.
    bool writeAgainAsUtf8()
    {
        errno = 0;
        if (!m_file.flush() || !m_file.seek(0)) {
            fail();
            return false;
        }
        QFile read(m_file.fileName());
        if (!read.open(QIODevice::ReadOnly)) {
            m_reason = read.errorString();
            return false;
        }
        const QString text = platform::fromAnsi(read.readAll());
        read.close();
        platform::FileTextEncoder utf8(true);
        const QByteArray bytes = utf8.encode(text);
        errno = 0;
        if (!m_file.resize(0) || m_file.write(bytes) != bytes.size()) {
            fail();
            return false;
        }
        return true;
    }

    QString m_name;
    QFile m_file;
    platform::FileTextEncoder m_encoder;
    QString m_buffer;
    QString m_reason;
    bool m_ok = false;
    bool m_finished = false;
    bool m_placed = false;
};

/// Puts every written file in place and removes the files of higher numbers
/// an earlier, longer export left, all in one step: when one rename fails,
/// the folder is put back as it was. False with the failing file's reason.
bool placeAll(const std::vector<std::unique_ptr<ExportFile>>& files, const QString& folder, QString* error)
{
    const QString oldSuffix = QStringLiteral(".old");
    struct Step {
        QString name;
        bool hadOld = false;
        bool placed = false;
    };
    std::vector<Step> steps;
    for (const auto& f : files)
        steps.push_back({ f->name() });
    // Files of higher numbers an earlier export left go; anything else of
    // such a name (a folder) is not an export's and stays.
    for (int n = int(files.size()) + 1;; ++n) {
        const QString name = folder + QString::number(n) + QStringLiteral(".CSV");
        if (!QFileInfo::exists(name) || !targetProblem(name).isEmpty())
            break;
        steps.push_back({ name });
    }
    // Nothing is moved aside unless every file can take its place.
    for (const auto& f : files) {
        if (const QString problem = targetProblem(f->name()); !problem.isEmpty()) {
            *error = QStringLiteral("不能写入文件“%1”：%2").arg(QDir::toNativeSeparators(f->name()), problem);
            return false;
        }
    }
    const auto undo = [&] {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (it->placed)
                QFile::remove(it->name);
            if (it->hadOld) {
                QString ignored;
                ExportFile::renameFile(it->name + oldSuffix, it->name, &ignored);
            }
        }
    };
    QString reason;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        if (QFileInfo::exists(step.name) || QFileInfo(step.name).isSymLink()) {
            QFile::remove(step.name + oldSuffix);
            if (!ExportFile::renameFile(step.name, step.name + oldSuffix, &reason)) {
                undo();
                *error = QStringLiteral("不能替换文件“%1”：%2").arg(QDir::toNativeSeparators(step.name), reason);
                return false;
            }
            step.hadOld = true;
        }
        if (i < files.size()) {
            if (!files[i]->place()) {
                undo();
                *error = files[i]->error();
                return false;
            }
            step.placed = true;
        }
    }
    for (const Step& step : steps) {
        if (step.hadOld)
            QFile::remove(step.name + oldSuffix);
    }
    return true;
}

constexpr int kExportPage = 10000;

} // namespace

QString failureReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EISDIR:
        return QStringLiteral("同名的文件夹已存在");
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("同名的文件夹已存在且不是空的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EFBIG:
        return QStringLiteral("文件超出了允许的大小");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被占用");
    case EIO:
        return QStringLiteral("读写磁盘时出错");
    default:
        return QStringLiteral("系统错误%1（%2）").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

ExportResult exportStock(
    int layout, const QString& where, const SqlParams& params, const QString& folder, const Progress& progress)
{
    ExportResult result;
    const ExportLayout& l = exportLayouts().at(layout);
    // Prices the user may not see are read as nothing.
    QStringList select;
    for (const QString& c : l.columns) {
        const bool hidden = (c == QLatin1String("PCostPrice") && !UserHasDataRule(DataCodes::SeeCostPrice))
            || (c == QLatin1String("PPrice") && !UserHasDataRule(DataCodes::SeeListPrice));
        select << (hidden ? QStringLiteral("null as ") + c : c);
    }
    TBaseDbMrg& pool = *DataModule1->DBOperate;
    DbConnection* conn = pool.GetConn();
    const QString filter = where.trimmed().isEmpty() ? QString() : QStringLiteral(" and (") + where + QLatin1Char(')');
    // The progress goes by the key: the lines are read in its order.
    qint64 firstId = 0;
    qint64 lastId = 0;
    {
        DbQuery range(conn);
        pool.OpenDataset(QStringLiteral("select min(ICID) as a, max(ICID) as b from ic"), {}, range);
        if (!range.Active()) {
            result.error = QStringLiteral("读取库存失败");
            return result;
        }
        firstId = range.AsInteger(QStringLiteral("a"));
        lastId = range.AsInteger(QStringLiteral("b"));
    }

    // The lines in pages by their key, so that the stock is never held
    // whole; each page's rows go straight from the statement into the file.
    const QString page = QStringLiteral("select ICID, %1 from ic where ICID > :sd_last%2 order by ICID limit %3")
                             .arg(select.join(QStringLiteral(", ")), filter)
                             .arg(kExportPage);
    std::vector<std::unique_ptr<ExportFile>> files;
    const auto next = [&] {
        files.push_back(std::make_unique<ExportFile>(
            folder + QString::number(files.size() + 1) + QStringLiteral(".CSV"), l.header));
    };
    next();
    int inFile = 0;
    const int columns = int(l.columns.size());
    QString text;
    qint64 last = -1;
    // Each page is read through the program's own readers, which hand
    // every character of a text over as stored.
    SqlParams values = params;
    DbQuery q(conn);
    while (true) {
        values.insert(QStringLiteral("sd_last"), last);
        pool.OpenDataset(page, values, q);
        if (!q.Active()) {
            result.error = QStringLiteral("读取库存失败");
            return result;
        }
        const int rows = q.RecordCount();
        for (int r = 0; r < rows; ++r) {
            last = q.value(r, 0).toLongLong();
            text.clear();
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    text += QLatin1Char(',');
                text += CsvFile::quoteField(MemDataSet::valueText(q.value(r, c + 1)));
            }
            files.back()->line(text);
            ++result.lines;
            if (++inFile > kFileLines - 1) {
                if (!files.back()->finish()) {
                    result.error = files.back()->error();
                    return result;
                }
                next();
                inFile = 0;
            }
        }
        q.Close();
        if (rows < kExportPage)
            break;
        if (progress && !progress(last - firstId, lastId - firstId + 1)) {
            result.cancelled = true;
            return result;
        }
    }
    if (result.lines == 0)
        return result;
    for (const auto& f : files) {
        if (!f->finish()) {
            result.error = f->error();
            return result;
        }
    }
    if (!placeAll(files, folder, &result.error))
        return result;
    result.files = int(files.size());
    result.lastFile = files.back()->name();
    return result;
}

} // namespace StockFiles
