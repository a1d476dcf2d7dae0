#pragma once

#include "core/GlobalUnit.h"
#include "core/model/SimpleICUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>

#include <memory>

namespace Ui
{
class TStockTypeInputForm;
}
class QMenu;
class TExcelGrid;

/// The stock editor: a spreadsheet through which stock lines are entered
/// in bulk (add mode: typed or pasted rows become new stock, or add to the
/// line of the same identity) and edited in bulk (modify mode: the lines
/// the stock query's caller put in, one per row, with their identities in
/// `Oldlist`).
class TStockTypeInputForm : public TbaseDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 60000;
    static constexpr int kStartRows = 10;
    /// Rows handed to the business layer at a time while a save shows its
    /// progress: large, since each call matches its rows with the stored
    /// lines in one pass.
    static constexpr int kSaveChunk = 10000;

    explicit TStockTypeInputForm(QWidget* parent = nullptr);
    ~TStockTypeInputForm() override;

    TOperType opertype = OTAdd;
    /// Modify mode: the line of each grid row as the caller read it (its
    /// identity, quantity, prices and the fields the grid does not show).
    QList<TModelsimpleIC> Oldlist;

    [[nodiscard]] TExcelGrid* ExcelGrid1() const;
    [[nodiscard]] QMenu* StockPopupMenu() const { return m_popup; }

    /// Empties the grid and gives it its 10 starting rows.
    void ClearGrid();

    void FormShow() override;

    /// Whether a row is saved: a model that is not blank and a quantity that
    /// reads as a number.
    [[nodiscard]] static bool validRow(const TExcelGrid* grid, int row);

private slots:
    void SaveBtnClick();
    void ResetBtnClick();

protected:
    void done(int result) override;

private:
    bool saveAdd(int& stored);
    bool saveModify(int& stored);
    void FormClose();

    std::unique_ptr<Ui::TStockTypeInputForm> ui;
    QMenu* m_popup = nullptr;
};

extern TStockTypeInputForm* StockTypeInputForm;
