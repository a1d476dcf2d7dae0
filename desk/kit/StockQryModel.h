#pragma once

#include "desk/kit/PagedRowsModel.h"

#include <QString>

/// The rows of the stock query screen's result grid.
///
/// A search may match a hundred thousand stock lines, so the model never
/// holds them all: a search first reads the identities (`ICID`) of the
/// matching lines in display order together with the footer totals, and
/// the lines themselves are read through BllSimpleIC::QryStock in pages as
/// the grid comes to them. The local filters and the sort order narrow and
/// order that identity list on the same condition, so they cost one
/// statement, however large the result.
class TStockQryModel : public TPagedRowsModel
{
    Q_OBJECT
public:
    /// The grid's columns in their designed order.
    enum Column {
        ColPModel,
        ColPProductor,
        ColPPackage,
        ColPQuantity,
        ColPProductDate,
        ColPackaging,
        ColPCostPrice,
        ColPPrice,
        ColPUnit,
        ColStoreLocation,
        ColMarking,
        ColPMemo,
        ColDescription,
        ColCompanyCode,
        ColPhone,
        ColWarnQuantity,
        ColReplaceModel,
        ColUpdateTime,
        ColUserName,
        ColumnCount
    };
    struct ColumnInfo {
        QString field;
        QString caption;
        int width;
    };
    [[nodiscard]] static const ColumnInfo& columnInfo(int column);
    /// The column showing `field` (letter case ignored); -1 when none.
    [[nodiscard]] static int columnOfField(const QString& field);

    explicit TStockQryModel(QObject* parent = nullptr);
    ~TStockQryModel() override;

    [[nodiscard]] QString columnField(int column) const override;
    [[nodiscard]] int columnDesignWidth(int column) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Runs a new search: `condition` over `ic` with its bound values. The
    /// local filter and the sort order in force stay in force. False when
    /// a statement failed (the pool's box was shown; the grid is empty).
    bool open(const QString& condition, const SqlParams& params);

    /// The local filter: a condition on the result's own columns, or none
    /// (empty). Applied at once when a result is open.
    bool setFilter(const QString& condition, const SqlParams& params);
    [[nodiscard]] const QString& filter() const { return m_filter; }

    /// SQL expression of a column in the search's statement.
    [[nodiscard]] static QString columnExpression(int column);

    // Footer totals of the rows in the grid, as the database counted them.
    [[nodiscard]] int totalRows() const { return dataRowCount(); }
    [[nodiscard]] double totalQuantity() const { return keysSum(0); }

    /// True when the row's line has sales lines or inquiries to show.
    [[nodiscard]] bool hasDetails(int dataRow) const;

protected:
    bool readKeys(int limit, Keys& out) const override;
    std::shared_ptr<MemDataSet> readPage(const QVector<qint64>& keys) const override;
    qint64 rowKey(const MemDataSet& rows, int row) const override;

private:
    [[nodiscard]] QString idStatement() const;

    QString m_condition;
    SqlParams m_params;
    QString m_filter;
    SqlParams m_filterParams;
};
