#pragma once

#include "core/DataSet.h"
#include "core/GlobalUnit.h"
#include "core/model/QuotePriceUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>

#include <memory>

namespace Ui
{
class TQuotePriceInputFrm;
}
class QComboBox;
class QLineEdit;
class QTableView;
class TExcelGrid;
class TStockQryDetailModel;

/// What the two inquiry entries share: editors for one part whose model
/// looks the part up in stock while it is typed, "◆" that adds the editors
/// as a grid row, the company block (code with the company picker,
/// contact and telephone), and the save of the grid's rows as inquiries of
/// the entry's kind: customer inquiries (1) or own inquiries to a supplier
/// (2). Each entry is a thin screen on top.
class TQuotePriceEntry : public TbaseDialog
{
    Q_OBJECT
public:
    ~TQuotePriceEntry() override;

    [[nodiscard]] TExcelGrid* grid() const;
    /// The look-up list under the model editor (hidden while it has nothing).
    [[nodiscard]] QTableView* lookup() const;
    /// The rows of the look-up list.
    [[nodiscard]] const MemDataSet& lookupRows() const { return m_lookupRows; }

public slots:
    void btnsaveClick();
    void speedupdownClick();
    void DBGridEh1DblClick();

protected:
    /// `quotetype` 1: the customer asks and the own company quotes; 2: the
    /// own company asks a supplier, who quotes.
    TQuotePriceEntry(int quotetype, QWidget* parent);

    /// Whether a save runs now (the customer entry saves only when adding).
    [[nodiscard]] virtual bool savesNow() const { return true; }
    /// The notice receiver chosen (0: none) and the inquiries' UpdateUserID.
    [[nodiscard]] virtual int receiver() const { return 0; }
    [[nodiscard]] virtual QString saveLogText() const = 0;
    /// Empties what one opening collected (the grid, the look-up).
    virtual void FormClose();
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<Ui::TQuotePriceInputFrm> ui;

private:
    void lblpmodelChange(const QString& text);
    void lblpmodelExit();
    void edtcodeChange();
    void edtcodeRightButtonClick();
    /// The inquiry of a valid grid row.
    [[nodiscard]] TModelQuotePrice inquiryOfRow(int row) const;
    [[nodiscard]] bool rowValid(int row) const;

    int m_quotetype;
    MemDataSet m_lookupRows;
    TStockQryDetailModel* m_lookupModel = nullptr;
};

/// "记录客户询报价": what customers asked for, row by row, with the quote
/// when one is given at once; each recorded inquiry can be sent to a
/// colleague, who finds it among the reminders.
class TQuotePriceInputFrm : public TQuotePriceEntry
{
    Q_OBJECT
public:
    explicit TQuotePriceInputFrm(QWidget* parent = nullptr);
    ~TQuotePriceInputFrm() override;

    TOperType opertype = OTAdd;
    QString needquote;

    void FormShow() override;
    [[nodiscard]] QComboBox* receiverBox() const;

protected:
    [[nodiscard]] bool savesNow() const override { return opertype == OTAdd; }
    [[nodiscard]] int receiver() const override;
    [[nodiscard]] QString saveLogText() const override { return QStringLiteral("记录客户询报价记录"); }
    void FormClose() override;
};

extern TQuotePriceInputFrm* QuotePriceInputFrm;
