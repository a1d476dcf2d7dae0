#pragma once

#include "core/DbQuery.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

/// The rows of the customer and supplier tabs: the company list of
/// BllCustomer::GetViewCustomers, one row per contact of each company.
///
/// Tens of thousands of companies with their contacts make far more rows
/// than the grid shows, so a search first reads the keys of the matching
/// rows (company and contact) in display order, and the rows themselves are
/// read through GetViewCustomers in pages as the grid comes to them. In the
/// list's own order the first page's keys come first and the rest follow at
/// the next turn of the event loop, so the first rows show at once.
///
/// One row can be expanded: a detail row then follows it, and the data rows
/// after it move down by one.
class TCustomerListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 500;
    static constexpr int kCachedPages = 40;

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

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Runs a search: the caller's conditions over `Customer` and
    /// `CustomerMan` with their values. False when a statement failed (the
    /// pool's box was shown; the list is closed).
    bool open(const QString& condition, const SqlParams& params);
    /// The last search again; false when none is open or it failed.
    bool reopen();
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }

    /// Orders the rows by a column; -1 for the list's own order.
    bool sortByColumn(int column, Qt::SortOrder order);

    [[nodiscard]] int dataRowCount() const { return int(m_keys.size()); }
    /// The data row at grid row `row`; -1 for the detail row.
    [[nodiscard]] int dataRow(int row) const;
    [[nodiscard]] int gridRow(int dataRow) const;
    /// A field of a data row, read when needed; invalid when unknown.
    [[nodiscard]] QVariant fieldValue(int dataRow, const QString& field) const;
    [[nodiscard]] QString text(int dataRow, const QString& field) const;
    [[nodiscard]] bool isLocked(int dataRow) const;
    /// True when the row's company has inquiries to show (customers only).
    [[nodiscard]] bool hasDetails(int dataRow) const;

    /// Shows the company's new lock flag on all its rows until the next
    /// search.
    void setCompanyLocked(const QString& guid, bool locked);

    [[nodiscard]] int expandedRow() const { return m_expanded; }
    /// Expands a data row (collapses it when it is the expanded one).
    void setExpandedRow(int dataRow);

    [[nodiscard]] bool loading() const { return m_pending; }
    void finishLoading();

private:
    struct Key {
        int customer;
        int contact;
        bool operator==(const Key& o) const { return customer == o.customer && contact == o.contact; }
    };
    static qint64 packed(int customer, int contact) { return (qint64(customer) << 32) | quint32(contact); }

    const QList<QVariant>* rowValues(int dataRow) const;
    const MemDataSet* page(int number) const;
    bool reload();
    void clearRows();
    bool readKeys(int limit, QVector<Key>& keys) const;

    int m_type;
    QString m_condition;
    SqlParams m_params;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_open = false;
    bool m_pending = false;
    int m_generation = 0;
    int m_expanded = -1;

    QVector<Key> m_keys;
    mutable QHash<int, std::shared_ptr<MemDataSet>> m_pages;
    mutable QList<int> m_pageUse;
    mutable QHash<qint64, int> m_rowInPage;
    QHash<QString, bool> m_lockShown; // company GUID -> lock set since the search
};
