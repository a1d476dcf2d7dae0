#pragma once

#include "core/DataSet.h"
#include "core/db/DbConnection.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

/// Values of a statement's named placeholders (":name" in the text, the key
/// without the colon). Values are always bound, never spliced into SQL.
using SqlParams = QVariantMap;

/// A statement on a connection; opening it buffers its rows in memory, so
/// an open result stays readable even when its connection goes away.
class QSqlQuery;

class DbQuery : public MemDataSet
{
public:
    explicit DbQuery(DbConnection* connection = nullptr);
    ~DbQuery() override;
    /// A copy holds the rows and the statement, not a statement sent.
    DbQuery(const DbQuery& other);
    DbQuery& operator=(const DbQuery&) = delete;

    QString Name;

    void setConnection(DbConnection* connection) { m_connection = connection; }
    [[nodiscard]] DbConnection* Connection() const { return m_connection.data(); }
    void setSQL(const QString& sql) { m_sql = sql; }
    [[nodiscard]] const QString& SQL() const { return m_sql; }
    void setParams(const SqlParams& params) { m_params = params; }
    /// PostgreSQL: plans the statement for its values at every run rather
    /// than letting the server keep one plan for any values (a search
    /// whose best way to the rows depends on the keyword).
    void setPlanForValues(bool on) { m_planForValues = on; }
    [[nodiscard]] const SqlParams& Params() const { return m_params; }

    /// Runs the query and holds its rows; throws DbError on failure (the
    /// query is left closed).
    void Open();
    /// Runs a statement; returns the rows it affected; throws DbError.
    int ExecSQL();
    /// Runs the query and hands its forward-only result to `reader`
    /// instead of holding the rows (lists of many thousand keys); throws
    /// DbError. The values are the driver's own.
    void Stream(const std::function<void(QSqlQuery&)>& reader);
    /// Starts the statement and returns at once: on PostgreSQL the server
    /// runs it while the caller goes on (builds the next statement, reads
    /// the rows of the one before); elsewhere it runs now. Wait() takes the
    /// outcome. Never throws: a failure to send is Wait's to report.
    void Send();
    /// The outcome of Send: the rows held as Open holds them (for a
    /// statement that returns rows) and the count affected; throws DbError.
    int Wait();
    void Close();

    /// The placeholder names of a statement, in order of first use (quoted
    /// texts, quoted names and "::" casts skipped).
    static QStringList placeholderNames(const QString& sql);
    /// The statement with its named placeholders as $1, $2 ... in order of
    /// first use (each name one number), and `names` in that order.
    static QString positionalSql(const QString& sql, QStringList* names);

private:
    int run(bool keepRows, const std::function<void(QSqlQuery&)>& reader = {});
    int runOnce(DbConnection& connection, bool keepRows, const std::function<void(QSqlQuery&)>& reader);
    /// The value of placeholder `name` as the back end takes it; throws
    /// DbError when it is missing or holds a NUL character.
    QVariant boundValue(const QString& name, DbBackend backend) const;
    void forgetSent();

    QPointer<DbConnection> m_connection;
    QString m_sql;
    SqlParams m_params;
    bool m_planForValues = false;
    // A statement started by Send: its ticket on the connection (PostgreSQL),
    // or, where it ran at once, its outcome.
    quint64 m_ticket = 0;
    bool m_ranAtSend = false;
    int m_sentAffected = -1;
    QString m_sendError;
};

using DbQueryPtr = std::shared_ptr<DbQuery>;
