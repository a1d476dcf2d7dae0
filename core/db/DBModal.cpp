/*
 * Ties the main connection to the query pool built from its connection string, and reads and
 * writes data files. The connection's two callbacks drive the pool: connecting rebuilds it, and an
 * unexpected close reopens the connection, which rebuilds it again. CurrentPool() looks the pool
 * up at each call, so a pointer it returned must not be kept across a reconnect.
 */
#include "core/db/DBModal.h"

#include "core/CsvFile.h"
#include "core/Errors.h"
#include "core/XlsFile.h"
#include "platform/TextCodec.h"

#include <QSaveFile>

TDataModule1* DataModule1 = nullptr;

TBaseDbMrg* CurrentPool(TBaseDbMrg* given)
{
    if (given)
        return given;
    return DataModule1 ? DataModule1->DBOperate.get() : nullptr;
}

TBaseDbMrg& PoolOrRaise(TBaseDbMrg* given)
{
    TBaseDbMrg* pool = CurrentPool(given);
    if (!pool)
        throw DbError(QStringLiteral("数据库连接已关闭"));
    return *pool;
}

TDataModule1::TDataModule1(QObject* owner)
    : QObject(owner)
    , ADOConnection1(new DbConnection(this))
{
    ADOQuery1 = std::make_unique<DbQuery>(ADOConnection1);
    ADOConnection1->AfterConnect = [this] { ADOConnection1AfterConnect(); };
    ADOConnection1->AfterDisconnect = [this] { ADOConnection1AfterDisconnect(); };
    // The first module made becomes the global one; a second leaves it alone, and the destructor
    // clears it only for its owner.
    if (!DataModule1)
        DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    // Set first, so a close from here on does not reopen the connection. The connection is a
    // QObject child, deleted only after this body, hence its callbacks into this object are
    // removed below.
    m_shuttingDown = true;
    DBOperate.reset();
    ADOQuery1.reset();
    ADOConnection1->AfterConnect = nullptr;
    ADOConnection1->AfterDisconnect = nullptr;
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::ADOConnection1AfterConnect()
{
    DBOperate.reset();
    DBOperate = std::make_unique<TBaseDbMrg>(ADOConnection1->connectionString());
}

void TDataModule1::ADOConnection1AfterDisconnect()
{
    if (m_shuttingDown)
        return;
    // Open() runs AfterConnect and so replaces the pool; if it fails, its DbError passes out
    // through the Close() that led here.
    ADOConnection1->Open();
}

bool TDataModule1::ExportToCsv(const QString& IncludeTitle, MemDataSet& dataSet, const QString& Filename)
{
    if (dataSet.IsEmpty())
        throw AppError(QStringLiteral("没有符合条件的数据"));
    if (Filename.trimmed().isEmpty())
        throw AppError(QStringLiteral("文件名不正确"));
    const QString eol = QStringLiteral("\r\n");
    QString text;
    if (!IncludeTitle.isEmpty()) {
        // Taken as it stands: the caller supplies the commas and any quoting, while field names
        // are quoted here.
        text = IncludeTitle;
    } else {
        QStringList names;
        for (const QString& name : dataSet.fieldNames())
            names << CsvFile::quoteField(name);
        text = names.join(QLatin1Char(','));
    }
    text += eol;
    const int saved = dataSet.RecNo();
    for (int r = 0; r < dataSet.RecordCount(); ++r) {
        QStringList values;
        for (int c = 0; c < dataSet.fieldCount(); ++c)
            values << CsvFile::quoteField(MemDataSet::valueText(dataSet.value(r, c)));
        text += values.join(QLatin1Char(',')) + eol;
    }
    dataSet.setRecNo(saved);
    // QSaveFile replaces the target only at commit(), so a failed write returns false and leaves
    // an existing file as it was.
    QSaveFile file(Filename);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(platform::encodeFileText(text));
    return file.commit();
}

bool TDataModule1::ImportXls(const QString& filename, MemDataSet& dataSet)
{
    // Cleared first, so that lastImportError() does not show the message of an earlier import.
    m_importError.clear();
    return XlsFile::readInto(filename, dataSet, &m_importError);
}

bool TDataModule1::ImportCSV(const QString& filename, MemDataSet& dataSet)
{
    m_importError.clear();
    return CsvFile::readInto(filename, dataSet, &m_importError);
}
