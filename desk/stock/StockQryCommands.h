#pragma once

#include "core/model/SimpleICUnit.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QWidget;
class TExcelGrid;
class TStockQryForm;

/// Options of the stock tidy-merge: besides the model, which columns two
/// neighbouring lines must share to become one.
struct TidyOptions {
    bool brand = true;
    bool package = true;
    bool year = true;
    bool location = true; // "编码"
    bool supplier = true; // "仓库位置"
};

/// One group of the tidy-merge: the line kept and the lines merged into it.
struct TidyGroup {
    TModelsimpleIC kept;
    QList<TModelsimpleIC> merged;
};

/// The groups of lines to merge, from every line in reading order (model,
/// brand, package, date code): a line equal to the one kept before it
/// joins it, any other line is kept. Texts are compared trimmed and
/// exactly (letter case counts); only neighbours merge.
[[nodiscard]] QList<TidyGroup> planTidyMerge(const QList<TModelsimpleIC>& ordered, const TidyOptions& options);

/// The commands of the stock query's bottom bar, acting on the rows selected
/// in its grid (in the grid's order): record an inquiry, set warning levels,
/// delete, modify (also a double click on a row), merge, split, tidy-merge
/// the whole table, restock by a purchase order, total the value, export the
/// grid, set and run the uploads to the trading sites. Every button is a
/// privilege item of the screen.
class TStockQryCommands : public QObject
{
    Q_OBJECT
public:
    explicit TStockQryCommands(TStockQryForm* form);

    /// The data rows selected, in the grid's order.
    [[nodiscard]] QList<int> selectedRows() const;
    /// The stock line shown in a data row, every field as read.
    [[nodiscard]] TModelsimpleIC lineOf(int dataRow) const;

    /// Runs the tidy-merge with `options` in one batch: true when it was
    /// stored (or there was nothing to merge); `merged` gets the number of
    /// lines merged away.
    bool tidyMerge(const TidyOptions& options, int& merged);

public slots:
    void PnlQuotePriceClick();
    void PnlSalesClick();
    void btnwarnClick();
    void btndelClick();
    void btnmodifyClick();
    void btnmergeClick();
    void btnsplitClick();
    void btncopyClick();
    void btnaddClick();
    void btnCountmoneyClick();
    void btnoutputClick();
    void btnuploadsetupClick();
    void btnuploadClick();

private:
    /// Whether the result is open and holds rows (most commands do nothing
    /// otherwise).
    [[nodiscard]] bool hasRows() const;
    [[nodiscard]] QString text(int dataRow, const QString& field) const;
    /// A price as the commands hand it on: its text for a user who may see
    /// it, "0" otherwise.
    [[nodiscard]] QString gatedPrice(int dataRow, const QString& field, const QString& code) const;
    /// The 14 cells of a stock line (model to supplier code, prices gated)
    /// into grid row `row`; with `replaceModel` also the 15th.
    void putRow(TExcelGrid* grid, int row, int dataRow, bool replaceModel = false) const;
    /// The screen by its registered name, prepared with `values`; when no
    /// such screen is installed the user is told so and null returned.
    QWidget* target(const QString& name, const QString& what, const QVariantMap& values = {}) const;
    void showModal(QWidget* screen) const;
    void reopen() const;

    TStockQryForm* m_form;
};

/// Registers the stock editing screens with the screen registry (the
/// editor, merge, split, warning levels, tidy-merge options, upload
/// settings). Safe to call more than once.
void RegisterStockScreens();
