#pragma once

#include "core/DataSet.h"
#include "core/db/DbQuery.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <memory>

/// The rows of the inquiry tab's list.
///
/// A search may match a couple of hundred thousand inquiries, so the model
/// never holds them all: a search reads the first page, shows it, and
/// counts the matching rows at the next turn of the event loop (counting
/// every row of a large search costs many times the page); further rows
/// are read a page at a time, in the list's
/// order, as the grid comes to them. The order is kept in the database
/// (creation time, or a column the user sorted by, then the identity), so
/// pages never overlap. Statements run on the main connection with bound
/// values.
///
/// One row can be expanded: a detail row follows it (the view lays the
/// quotes panel over it) and the data rows after it move down by one.
class TQuotePriceListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ColFinished,
        ColPModel,
        ColPProductor,
        ColPProductDate,
        ColPPackage,
        Colhuoqi,
        ColPQuantity,
        ColExpectPrice,
        ColCompanyCode,
        ColLinkman,
        ColPhone,
        ColOrderLevel,
        ColAddUserName,
        ColUpdateTime,
        ColRemark,
        ColumnCount
    };
    static constexpr int kPageRows = 200;
    static constexpr int kCachedPages = 50;

    struct ColumnInfo {
        QString field;
        QString caption;
        int width;
    };
    [[nodiscard]] static const ColumnInfo& columnInfo(int column);
    [[nodiscard]] static int columnOfField(const QString& field);
    /// The state text of a `Finished` value: "已完成" for 1, else "未完成".
    [[nodiscard]] static QString stateText(const QVariant& finished);

    explicit TQuotePriceListModel(QObject* parent = nullptr);
    ~TQuotePriceListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Runs a search: `condition` (may be empty) over QuotePrice with its
    /// values. False, with lastError(), when a statement failed; the list
    /// is closed then.
    bool open(const QString& condition, const SqlParams& params);
    /// Runs the last search again; false when none is open or it failed.
    bool reopen();
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] const QString& lastError() const { return m_error; }

    /// Orders by a column (-1: creation time); runs the search again when
    /// one is open.
    bool sortByColumn(int column, Qt::SortOrder order);
    [[nodiscard]] int sortColumn() const { return m_sortColumn; }
    [[nodiscard]] Qt::SortOrder sortOrder() const { return m_sortOrder; }

    /// The rows of the search: while counting() the rows of the first page.
    [[nodiscard]] int dataRowCount() const { return m_count; }
    /// True while the rows are still to be counted (at the next turn of the
    /// event loop, or now by finishCounting()).
    [[nodiscard]] bool counting() const { return m_counting; }
    void finishCounting();
    /// The data row at grid row `row`; -1 for the detail row.
    [[nodiscard]] int dataRow(int row) const;
    [[nodiscard]] int gridRow(int dataRow) const;
    /// A stored value of a data row (any column read, not only those shown).
    [[nodiscard]] QVariant fieldValue(int dataRow, const QString& field) const;
    [[nodiscard]] QString fieldText(int dataRow, const QString& field) const;
    /// Whether the row's inquiry is quoted (its quotes can be shown).
    [[nodiscard]] bool isFinished(int dataRow) const;

    [[nodiscard]] int expandedRow() const { return m_expanded; }
    void setExpandedRow(int dataRow);

    /// Statements that read rows so far (for measurements).
    [[nodiscard]] int pageReads() const { return m_pageReads; }

signals:
    /// The search's rows were counted (dataRowCount() is final).
    void counted();

private:
    const MemDataSet* page(int number) const;
    [[nodiscard]] QString whereClause() const;
    [[nodiscard]] QString orderClause() const;

    QString m_condition;
    SqlParams m_params;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_open = false;
    bool m_counting = false;
    int m_generation = 0;
    int m_count = 0;
    int m_expanded = -1;
    mutable QString m_error;
    mutable QHash<int, std::shared_ptr<MemDataSet>> m_pages;
    mutable QList<int> m_pageUse;
    mutable int m_pageReads = 0;
};
