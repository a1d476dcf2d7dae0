#pragma once

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/OrderKind.h"
#include "core/model/InstockOrderExUnit.h"
#include "core/model/SellOrderEXUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCloseEvent;
class TExcelGrid;

/// What the sales and purchase order entries share: the order number, the
/// company block (a code edit whose change looks the company up and whose
/// right button opens the company picker), the payment block with money
/// edits that take only number input, user-name lists, a line grid with an
/// optional row cap whose amounts follow the typing, the checks, the
/// count-and-confirm step and the report of a save, and number texts. Each
/// entry is a thin screen on top that names its own controls, columns and
/// order kind.
class TOrderEntryBase : public TbaseDialog
{
    Q_OBJECT
public:
    /// The mode of this opening: add, modify or view.
    TOperType opertype = OTAdd;

    /// Asked by an opener before it replaces what the screen holds: while the
    /// screen is open with input (a company code or a line), it comes to
    /// the front and the user decides. True when the input may go.
    Q_INVOKABLE bool mayReplaceInput();

    /// Number texts as the entries write them (general form, 15 digits).
    [[nodiscard]] static QString numberText(double value);
    /// The number a text holds; none when it is blank or no number.
    [[nodiscard]] static std::optional<double> numberOf(const QString& text);

    /// The line grid.
    [[nodiscard]] TExcelGrid* grid() const { return m_parts.grid; }

    /// Empties every edit, puts every combo box on its first item and sets
    /// the grid to 3 empty rows; an entry empties its own other parts too.
    Q_INVOKABLE virtual void ClearAllData();
    /// Runs the line amounts and what follows from them, once the tax rate
    /// reads as a number (a blank rate is set to 0 first). A change the
    /// recalculation makes itself does not start it again.
    void RecalcAmounts();
    /// Whether grid row `row` is a line of the order (the columns a line
    /// needs are filled). Only lines are stored and summed.
    [[nodiscard]] virtual bool rowIsLine(int row) const = 0;

protected:
    /// The controls the shared behaviour works on.
    struct EntryParts {
        TExcelGrid* grid = nullptr;
        QLineEdit* number = nullptr; // order number
        QLineEdit* code = nullptr; // company code, with the picker button
        QLineEdit* name = nullptr;
        QLineEdit* man = nullptr;
        QLineEdit* tel = nullptr;
        QLineEdit* fax = nullptr;
        QLineEdit* address = nullptr;
        QComboBox* payStatus = nullptr;
        QComboBox* payCurrency = nullptr;
        QComboBox* payMethod = nullptr;
        QLineEdit* paid = nullptr; // money edits, taking only number input
        QLineEdit* rate = nullptr;
        QLineEdit* freight = nullptr;
        QLineEdit* others = nullptr;
        QString paidCaption; // named in the refusal of a paid amount that is no number
        QString companyWord; // "供应商", "客户": named when the company is missing
        const OrderKind* kind = nullptr;
        int maxRows = 0; // 0: no cap on the grid's rows
    };

    /// The parts both entries' forms name alike.
    template <typename Form> static EntryParts formParts(Form& ui)
    {
        EntryParts p;
        p.grid = ui.ExcelGrid1;
        p.number = ui.edtordernum;
        p.code = ui.EdtCode;
        p.name = ui.edtName;
        p.man = ui.EdtMan;
        p.tel = ui.EdtTel;
        p.fax = ui.EdtFax;
        p.address = ui.edtaddress;
        p.payStatus = ui.BoxPayStatus;
        p.payCurrency = ui.BoxMoneyType;
        p.payMethod = ui.Boxpaytype;
        p.paid = ui.EdtPayed;
        p.rate = ui.EdtRate;
        p.freight = ui.EdtFreight;
        p.others = ui.EdtOthermoney;
        return p;
    }

    explicit TOrderEntryBase(QWidget* parent = nullptr);
    /// Wires the shared behaviour and lays the grid out (the titles, the
    /// read-only columns, numbered rows, 3 empty rows; every cell change
    /// and mouse move recalculates, and with `recalcOnKeyUp` every key
    /// released); call once the form is set up.
    void setupEntry(
        const EntryParts& parts, const QStringList& titles, const QList<int>& readOnly, bool recalcOnKeyUp = false);
    [[nodiscard]] const EntryParts& parts() const { return m_parts; }

    /// The entry's own recalculation of the lines at tax rate `rate`.
    virtual void recalcLines(double rate) = 0;
    /// The entry's filter of a key typed into the grid (a null key is
    /// dropped).
    virtual void gridKeyPress(QChar& key) = 0;
    /// What the entry does when it closes.
    virtual void FormClose() = 0;

    /// The showing's log row ("进入新增…", "进入修改…" with the number) and,
    /// adding, the number the order would get now. False when that number
    /// could not be read (the pool showed why).
    template <typename Book> bool showNumber()
    {
        if (opertype != OTAdd) {
            logEntry(false);
            return true;
        }
        logEntry(true);
        return drawNumber<Book>();
    }
    /// The number the order would get now into the number edit. False when
    /// it could not be read (the pool showed why).
    template <typename Book> bool drawNumber()
    {
        try {
            m_parts.number->setText(Book().NextOrderCode());
        } catch (const AppError&) {
            return false;
        }
        return true;
    }

    /// The checks before a save: the company and the number filled, a
    /// stored order to change (`storedKey`, unless adding), and the number:
    /// drawn anew for a new order, refused when typed over a stored order's
    /// and another stored order has it. True to go on.
    template <typename Book> bool readyToSave(const QString* storedKey)
    {
        const QString& title = m_parts.kind->title;
        if (!requireFilled({ { m_parts.code, m_parts.companyWord + QStringLiteral("编码必须输入") },
                { m_parts.name, m_parts.companyWord + QStringLiteral("名称必须输入") },
                { m_parts.number, title + QStringLiteral("号必须输入") } }))
            return false;
        if (opertype != OTAdd && !storedKey) {
            refuseSave(QStringLiteral("保存失败"));
            return false;
        }
        if (opertype == OTAdd)
            return drawNumber<Book>();
        // A number typed over the stored one must not be another order's.
        const bool taken = !Book()
                                .GetOrderList(QStringLiteral("OrderCode = :sd_code and ") + m_parts.kind->headerKey
                                        + QStringLiteral(" <> :sd_guid"),
                                    { { QStringLiteral("sd_code"), m_parts.number->text() },
                                        { QStringLiteral("sd_guid"), *storedKey } })
                                .isEmpty();
        return numberFree(m_parts.number, taken, title.chopped(1));
    }

    /// The number, company and payment block of an order onto the screen,
    /// the code first: its look-up runs, then the stored texts win.
    template <typename Header> void showHeader(const Header& value)
    {
        m_parts.number->setText(value.OrderCode);
        m_parts.code->setText(value.CompanyCode);
        m_parts.name->setText(value.CompanyName);
        m_parts.man->setText(value.Linkman);
        m_parts.tel->setText(value.Phone);
        m_parts.fax->setText(value.Fax);
        m_parts.address->setText(value.Address);
        m_parts.payStatus->setCurrentIndex(value.PayStatus - 1);
        m_parts.payMethod->setCurrentIndex(value.PayMethod - 1);
        m_parts.payCurrency->setCurrentIndex(value.PayCurrency - 1);
        m_parts.paid->setText(numberText(value.PayAmount));
        m_parts.rate->setText(numberText(value.TaxRate));
        m_parts.freight->setText(numberText(value.CarriageAmount));
        m_parts.others->setText(numberText(value.OthersAmount));
    }

    /// The number, company and payment block from the screen, stamped as
    /// changed `now` by the user; a new order (or one with no `stored`
    /// order) gets a new key, is created now by the user and takes the date
    /// of `date`, a stored order keeps its own. `ok` false after a refused
    /// money edit.
    template <typename Header>
    void readHeader(Header& o, const Header* stored, const QDateTime& date, const QDateTime& now, bool& ok)
    {
        if (opertype == OTAdd || !stored) {
            orderKey(o) = NewGuidText();
            o.CreateTime = now;
            o.AddUserID = CurUserID;
            o.AddUserName = CurUserName;
            givenDate(o) = date;
        } else {
            orderKey(o) = orderKey(*stored);
            o.CreateTime = stored->CreateTime;
            o.AddUserID = stored->AddUserID;
            o.AddUserName = stored->AddUserName;
            givenDate(o) = givenDate(*stored);
        }
        o.OrderCode = m_parts.number->text();
        o.CompanyCode = m_parts.code->text();
        o.CompanyName = m_parts.name->text();
        o.Linkman = m_parts.man->text();
        o.Phone = m_parts.tel->text();
        o.Fax = m_parts.fax->text();
        o.Address = m_parts.address->text();
        o.PayStatus = m_parts.payStatus->currentIndex() + 1;
        o.PayCurrency = m_parts.payCurrency->currentIndex() + 1;
        o.PayMethod = m_parts.payMethod->currentIndex() + 1;
        o.PayAmount = editNumber(m_parts.paid, m_parts.paidCaption, ok);
        o.TaxRate = editNumber(m_parts.rate, QStringLiteral("税率"), ok);
        o.CarriageAmount = editNumber(m_parts.freight, QStringLiteral("运费"), ok);
        o.OthersAmount = editNumber(m_parts.others, QStringLiteral("其他费用"), ok);
        o.UpdateTime = now;
        o.UpdateUserID = CurUserID;
    }

    /// The lines of the grid rows that are lines, each read by `read`
    /// (false after a refused number: `ok` false and no lines); the other
    /// rows are counted in `skipped`.
    template <typename Line>
    QList<Line> linesOf(int& skipped, bool& ok, const std::function<bool(int row, Line& line)>& read)
    {
        QList<Line> lines;
        skipped = 0;
        for (int r = 0; r < gridRows(); ++r) {
            if (!rowIsLine(r)) {
                ++skipped;
                continue;
            }
            Line d;
            if (!read(r, d)) {
                ok = false;
                return {};
            }
            lines << d;
        }
        return lines;
    }

    /// Asks, stores and reports a save: the count-and-confirm step, then
    /// `save` (false: `failure` tells why), then the stored number in the
    /// number edit and the log row. True when the order is stored.
    template <typename Ex>
    bool storeOrder(Ex& order, int skipped, const std::function<bool(Ex&)>& save, QString (*failure)())
    {
        if (!confirmLines(int(order.Stocks.size()), skipped))
            return false;
        if (!save(order)) {
            refuseSave(failure());
            return false;
        }
        logSaved(order.OrderCode);
        return true;
    }

    /// The grid's lines onto the screen, each as the texts of its first
    /// columns.
    void linesToScreen(const QList<QStringList>& rows);
    /// Chooses `name` in a staff list, adding it when the list lacks it
    /// (an empty name chooses none).
    static void chooseName(QComboBox* box, const QString& name);

    /// Looks the company of the code edit up and fills the company block
    /// (empty texts for a code no company of the entry's kind has).
    void EdtCodeChange();
    /// The company picker; its choice goes into the code edit.
    void EdtCodeRightButtonClick();
    /// Refills the combo boxes with the active accounts' names (each emptied
    /// first, filled only when there are names).
    static void fillUserNames(const QList<QComboBox*>& boxes);
    /// Enables or disables every edit, memo, combo box, date picker and the
    /// grid of the screen (exact classes, as the entries lay them out).
    void setEditorsEnabled(bool value);

    /// The required edits, in order: the first one left blank takes the
    /// focus and its text is shown. True when every one is filled.
    bool requireFilled(const QList<QPair<QLineEdit*, QString>>& required);
    /// The order number typed over a stored order's: refused with
    /// "<kind>单号已经存在" when another stored order (`taken`) has it.
    bool numberFree(QLineEdit* number, bool taken, const QString& kind);

    /// The count-and-confirm step: none taken → the refusal; otherwise the
    /// question (naming the count when rows were skipped). True to go on.
    bool confirmLines(int taken, int skipped);

    /// The grid's cell as a number, with the refusal "第n行的<title>必须是
    /// 数字" when it is not blank and holds none. `ok` false after a refusal.
    double cellNumber(int col, int row, const QString& title, bool& ok);
    /// A money edit as a number (0 when blank), with the refusal
    /// "<caption>必须是数字" when it holds none. `ok` false after a refusal.
    double editNumber(QLineEdit* edit, const QString& caption, bool& ok);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static QString& orderKey(TModelInstockOrder& o) { return o.InStockGUID; }
    static QString& orderKey(TModelSellOrder& o) { return o.SalesOrderGUID; }
    static const QString& orderKey(const TModelInstockOrder& o) { return o.InStockGUID; }
    static const QString& orderKey(const TModelSellOrder& o) { return o.SalesOrderGUID; }
    /// The date the user gives the order (purchase: its in-stock date).
    static QDateTime& givenDate(TModelInstockOrder& o) { return o.InStockDate; }
    static QDateTime& givenDate(TModelSellOrder& o) { return o.OrderDate; }
    static const QDateTime& givenDate(const TModelInstockOrder& o) { return o.InStockDate; }
    static const QDateTime& givenDate(const TModelSellOrder& o) { return o.OrderDate; }

    void gridRowInserted(int row);
    [[nodiscard]] int gridRows() const;
    void logEntry(bool adding);
    void logSaved(const QString& code);
    void refuseSave(const QString& text);

    EntryParts m_parts;
    bool m_recalculating = false;
};
