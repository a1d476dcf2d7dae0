#pragma once

#include "core/DataSet.h"
#include "core/DbConnection.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>

/// Values of a statement's named placeholders (":name" in the text, the key
/// without the colon). Values are always bound, never spliced into SQL.
using SqlParams = QVariantMap;

/// A statement on a connection; opening it buffers its rows in memory, so
/// an open result stays readable even when its connection goes away.
class DbQuery : public MemDataSet {
public:
    explicit DbQuery(DbConnection* connection = nullptr);

    QString Name;

    void setConnection(DbConnection* connection) { m_connection = connection; }
    [[nodiscard]] DbConnection* Connection() const { return m_connection.data(); }
    void setSQL(const QString& sql) { m_sql = sql; }
    [[nodiscard]] const QString& SQL() const { return m_sql; }
    void setParams(const SqlParams& params) { m_params = params; }
    [[nodiscard]] const SqlParams& Params() const { return m_params; }

    /// Runs the query and holds its rows; throws DbError on failure (the
    /// query is left closed).
    void Open();
    /// Runs a statement; returns the rows it affected; throws DbError.
    int ExecSQL();
    void Close();

    /// The placeholder names of a statement, in order of first use (quoted
    /// texts, quoted names and "::" casts skipped).
    static QStringList placeholderNames(const QString& sql);

private:
    int run(bool keepRows);

    QPointer<DbConnection> m_connection;
    QString m_sql;
    SqlParams m_params;
};

using DbQueryPtr = std::shared_ptr<DbQuery>;
