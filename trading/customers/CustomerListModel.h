#pragma once

#include "desk/kit/PagedRowsModel.h"

#include <QHash>
#include <QList>
#include <QString>

/// The rows of the customer and supplier tabs: the company list of
/// BllCustomer::GetViewCustomers, one row per contact of each company, read
/// page by page by the keys of its rows (company and contact). A customer
/// row whose company has inquiries can be expanded.
class TCustomerListModel : public TPagedRowsModel
{
    Q_OBJECT
public:
    struct ColumnInfo {
        QString field; // the list's result column
        QString caption;
        QString expression; // what the rows are ordered by
        int width;
    };
    /// The grid's columns in their designed order.
    [[nodiscard]] static const QList<ColumnInfo>& columns();
    [[nodiscard]] static int columnOfField(const QString& field);

    explicit TCustomerListModel(int customerType, QObject* parent = nullptr);
    ~TCustomerListModel() override;

    [[nodiscard]] QString columnField(int column) const override;
    [[nodiscard]] int columnDesignWidth(int column) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Runs a search: the caller's conditions over `Customer` and
    /// `CustomerMan` with their values. False when a statement failed (the
    /// pool's box was shown; the list is closed).
    bool open(const QString& condition, const SqlParams& params);

    [[nodiscard]] QString text(int dataRow, const QString& field) const;
    [[nodiscard]] bool isLocked(int dataRow) const;
    /// True when the row's company has inquiries to show (customers only).
    [[nodiscard]] bool hasDetails(int dataRow) const;
    /// Shows the company's new lock flag on all its rows until the next
    /// search.
    void setCompanyLocked(const QString& guid, bool locked);

protected:
    bool readKeys(int limit, Keys& out) const override;
    std::shared_ptr<MemDataSet> readPage(const QVector<qint64>& keys) const override;
    qint64 rowKey(const MemDataSet& rows, int row) const override;

private:
    static qint64 packed(qint64 customer, qint64 contact) { return (customer << 32) | quint32(contact); }

    int m_type;
    QString m_condition;
    SqlParams m_params;
    QHash<QString, bool> m_lockShown; // company GUID -> lock set since the search
};
