#pragma once

#include "core/model/SellOrderEXUnit.h"
#include "trading/orders/OrderEntryBase.h"

#include <functional>
#include <memory>
#include <optional>

namespace Ui
{
class TOrder_AddSellForm;
}
class QMenu;
class QAction;

/// The sales order screen: one sales order entered, changed or looked at —
/// header, customer and money block, and a grid of at most six lines whose
/// amounts, tax-inclusive amounts, total, amount due and payment state
/// follow every keystroke. Saving stores the order, its lines and the stock
/// they take in one batch (giving back what a changed order took before).
///
/// One instance lives for the run; openers set `opertype` (and, to change
/// or show a stored order, `OldSellstockEx` and `Dispdata`), clear it with
/// `ClearAllData` and show it.
class TOrder_AddSellForm : public TOrderEntryBase
{
    Q_OBJECT
public:
    /// The grid's columns.
    enum Column {
        colModel = 0,
        colProductor = 1,
        colPackage = 2,
        colProductDate = 3,
        colUnit = 4,
        colCostPrice = 5,
        colPrice = 6,
        colQuantity = 7,
        colAmount = 8,
        colTaxAmount = 9,
        colLocation = 10,
        colRemark = 11,
        colCompanyCode = 12,
        colReplaceModel = 13,
        colTaxPrice = 14,
        kColumnCount = 15
    };
    /// The most lines a sales order has: the lines the printed sheet holds.
    static constexpr int kMaxLines = 6;

    /// What prints the sales sheet and the contract. Unset, the print
    /// commands say that printing is not there yet and a save prints
    /// nothing.
    struct Printing {
        std::function<void(TOrder_AddSellForm& form, const TModelSellOrderEx& order)> sheet;
        std::function<void(TOrder_AddSellForm& form)> contract;
        std::function<void(TOrder_AddSellForm& form)> contractSettings;
    };
    static void setPrinting(Printing printing);

    explicit TOrder_AddSellForm(QWidget* parent = nullptr);
    ~TOrder_AddSellForm() override;

    /// The stored order being changed or shown (modify and view mode).
    std::optional<TModelSellOrderEx> OldSellstockEx;

    /// Empties the screen (the remark too).
    void ClearAllData() override;
    /// Shows a stored order.
    void Dispdata(const TModelSellOrderEx& value);
    /// Puts a customer code into the code edit (its look-up runs).
    void setCustomerCode(const QString& code);

    void FormShow() override;

    /// The order total (sum of the tax-inclusive amounts of the lines).
    [[nodiscard]] double totalMoney() const { return totalmoney; }
    /// Whether grid row `row` is a line of the order: model, price and
    /// quantity filled. Only lines are stored, summed and printed.
    [[nodiscard]] bool rowIsLine(int row) const override;
    /// The order the screen holds now, lines taken as a save takes them
    /// (for printing without saving); no checks, nothing stored.
    [[nodiscard]] TModelSellOrderEx orderOnScreen() const;

    /// The texts of the screen the printed sheet and contract show.
    struct PrintTexts {
        QString orderCode;
        QDate orderDate;
        QString name; // customer
        QString man;
        QString tel;
        QString fax;
        QString address;
        QString rate; // tax rate in percent, as typed
        QStringList memo; // footnote lines
    };
    [[nodiscard]] PrintTexts printTexts() const;

public slots:
    void BtnSubmitClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The amounts, the total, the amount due and the payment state.
    void recalcLines(double rate) override;
    void gridKeyPress(QChar& key) override;
    /// Keeps the footnote lines for the next opening.
    void FormClose() override;

private:
    void EdtRateChange();
    void BoxPayStatusChange(int index);
    void datetimepickClick(const QDate& date);
    void Label17Click();
    void lindelbutton1Click();
    void btnpreviewClick();
    void N1Click();
    void N2Click();
    void BtnCloseClick();

    /// The enabled state of the two status boxes by the stored order's state.
    void applyStatusRules();
    void applyPriceColumns();
    /// An open screen follows a change of operator: the price columns as
    /// the new user may see and type them.
    void OperatorChanged() override;
    void loadPrintMemo();
    /// The header from the screen (add: new key and creation stamp; modify:
    /// the stored order's). `ok` false after a refused money edit.
    [[nodiscard]] TModelSellOrderEx headerFromScreen(bool& ok);
    /// The lines of the rows that have model, price and quantity; the other
    /// rows are counted in `skipped`. `ok` false after a refused number.
    [[nodiscard]] QList<TModelSellOrderDetail> linesFromScreen(
        const QString& orderGuid, int& skipped, bool& ok, bool check);

    std::unique_ptr<Ui::TOrder_AddSellForm> ui;
    QMenu* pmPrintsellorder = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    double totalmoney = 0;
    QDateTime Createdate;
};

extern TOrder_AddSellForm* Order_AddSellForm;
