#pragma once

#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"
#include "core/db/PDataBaseMrg.h"

#include <QObject>

#include <memory>

/// The data module: the program's main database connection and the query
/// pool made from it, plus the file helpers for CSV export and workbook and
/// CSV import. One instance, `DataModule1`, lives for the whole run.
///
/// Whenever the main connection connects, the pool `DBOperate` is replaced
/// (the old one freed first); whenever it closes, it is opened again at once
/// — except once shutdown has begun, so the program can end cleanly.
class TDataModule1 : public QObject {
public:
    explicit TDataModule1(QObject* owner = nullptr);
    ~TDataModule1() override;

    DbConnection* ADOConnection1 = nullptr; // owned (child)
    std::unique_ptr<DbQuery> ADOQuery1;     // general query of the main connection (heartbeat)
    std::unique_ptr<TBaseDbMrg> DBOperate;  // the query pool

    /// Writes the data set as CSV (GB18030, CR LF; see platform/TextCodec.h):
    /// the header `IncludeTitle` when not empty, else the field names; then
    /// one line per record.
    /// Throws AppError "没有符合条件的数据" for an empty set and "文件名不正确"
    /// for a blank name; false when the file cannot be written.
    bool ExportToCsv(const QString& IncludeTitle, MemDataSet& dataSet, const QString& Filename);
    /// Opens the first worksheet of an Excel 8.0 workbook into `dataSet`.
    bool ImportXls(const QString& filename, MemDataSet& dataSet);
    /// Opens a CSV file into `dataSet`.
    bool ImportCSV(const QString& filename, MemDataSet& dataSet);
    /// The message of the last failed import, for the caller's box.
    [[nodiscard]] const QString& lastImportError() const { return m_importError; }

    /// From now on a closed main connection stays closed.
    void beginShutdown() { m_shuttingDown = true; }
    [[nodiscard]] bool shuttingDown() const { return m_shuttingDown; }

private:
    void ADOConnection1AfterConnect();
    void ADOConnection1AfterDisconnect();

    QString m_importError;
    bool m_shuttingDown = false;
};

/// The running program's data module (null before start-up made it).
extern TDataModule1* DataModule1;

/// The query pool a business class works on: `given` when the caller
/// brings one, else the data module's; null when there is none.
TBaseDbMrg* CurrentPool(TBaseDbMrg* given = nullptr);
/// As CurrentPool, but throws DbError "数据库连接已关闭" when there is none.
TBaseDbMrg& PoolOrRaise(TBaseDbMrg* given = nullptr);
