#pragma once

#include "core/model/IClackUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>

#include <memory>

namespace Ui
{
class TStock_LackAddForm;
}
class QAction;
class QComboBox;
class TExcelGrid;

/// Entry of a customer's demand that stock did not cover: the customer
/// (typed, or chosen in the company picker) and one row per part asked for.
/// Every row is checked before anything is stored, and the rows are stored
/// in one batch.
class TStock_LackAddForm : public TbaseDialog
{
    Q_OBJECT
public:
    enum Column {
        ColModel,
        ColQuantity,
        ColProductor,
        ColPackage,
        ColProductDate,
        ColPackaging,
        ColExpectPrice,
        ColQuotePrice,
        ColRemark,
        ColLevel,
        ColumnCount
    };

    explicit TStock_LackAddForm(QWidget* parent = nullptr);
    ~TStock_LackAddForm() override;

    void FormShow() override;

    [[nodiscard]] TExcelGrid* ExcelGrid1() const;
    /// The rating picker placed over the rating cell.
    [[nodiscard]] QComboBox* LevelBox() const { return m_levelBox; }
    /// The button of the customer code edit (opens the company picker).
    [[nodiscard]] QAction* codeButton() const { return m_codeButton; }

    /// The records of the grid rows that hold a model and a quantity, in
    /// row order; false with `error` naming the row whose number does not
    /// read (nothing then is to be stored).
    bool readRows(QList<TModelICLack>& records, QString& error) const;

public slots:
    void btnsubmitClick();
    void EdtCodeButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EdtCodeChange();
    void ExcelGrid1Click();
    void placeLevelBox();
    void LevelBoxChange();

    std::unique_ptr<Ui::TStock_LackAddForm> ui;
    QComboBox* m_levelBox = nullptr;
    QAction* m_codeButton = nullptr;
    int m_levelRow = -1; // the cell the rating picker stands over
};

extern TStock_LackAddForm* Stock_LackAddForm;
