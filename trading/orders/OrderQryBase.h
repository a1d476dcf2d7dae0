#pragma once

#include "core/GlobalUnit.h"
#include "core/db/DbQuery.h"
#include "desk/kit/BaseFormUnit.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class OrderListModel;
class OrderListGrid;
class OrderListFooter;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
struct OrderKind;
struct OrderListDesign;

/// What the purchase and sales order tabs share: the filter area (order
/// number, product key, company key, creation-date range, payment state,
/// person), the line list with its footer, layout, price columns and
/// company-code buttons, the commands to find, add, change, delete, paste
/// and export orders, and opening the screens of other parts of the program
/// by name. Each tab is a thin screen on top that names its controls, its
/// order kind, its statement and its own commands.
class TOrderQryBase : public Tbaseform
{
    Q_OBJECT
public:
    ~TOrderQryBase() override;

    [[nodiscard]] OrderListModel* listModel() const { return m_model; }
    [[nodiscard]] OrderListGrid* listGrid() const { return m_parts.grid; }

    /// The start of the first day and the start of the day after the last
    /// day of the pickers; none when the pickers show the same moment.
    [[nodiscard]] bool dateRange(QDateTime& from, QDateTime& before) const;

    void FormShow() override;

public slots:
    void BtnFindClick();

protected:
    struct QryParts {
        OrderListGrid* grid = nullptr;
        OrderListFooter* footer = nullptr;
        QLineEdit* orderCode = nullptr;
        QLineEdit* productKey = nullptr;
        QComboBox* productType = nullptr;
        QLineEdit* companyKey = nullptr;
        QComboBox* companyKind = nullptr; // which company column the key names
        QDateTimeEdit* date1 = nullptr;
        QDateTimeEdit* date2 = nullptr;
        QComboBox* payStatus = nullptr;
        QComboBox* person = nullptr;
        QPushButton* find = nullptr;
        QPushButton* add = nullptr;
        QPushButton* modify = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* output = nullptr;
        QPushButton* paste = nullptr;
        QString layoutSection; // of gridfile.ini
        const OrderKind* kind = nullptr; // title, key, company type and privilege
        QString entryScreen; // the entry screen's name in the registry
        QString entryCaption; // ... and the caption it opens under
        QString pasteScreen; // the batch paste screen's name
        TOperType lookMode = OTmodi; // how a double-click opens a row's order
        /// The price fields of the list, each shown only to a user with its
        /// data privilege.
        QList<QPair<QString, QString>> priceFields;
        /// False (after its own message) when a selected row may not go.
        std::function<bool(int row)> mayDelete;
        /// Deletes one order with its stock; false when nothing changed.
        /// `shown`: the order's lines the list showed (line row number ->
        /// quantity), which must still be stored so.
        std::function<bool(const QString& key, const QHash<int, double>& shown)> deleteOrder;
        QString personColumn; // the header column the person box names
        /// The company kinds (rows of `companyKind`) whose column the key
        /// matches by a part of its text; the others by the whole text.
        QList<int> companyContains;
        /// How the operation log names the payment state, the person and
        /// the company key of a search.
        QString payCaption;
        QString personCaption;
        QString companyCaption;
    };

    /// What a search asks of the list: its conditions with their bound
    /// values, and how the operation log describes it.
    struct QryFilter {
        QStringList where;
        SqlParams params;
        QString description;
        bool headerNamed = false; // a condition names a column of the order
        bool fewLines = false; // a condition picks few lines through their index
        void add(const QString& condition, const SqlParams& values);
    };

    /// Which rows without a partner a kind's list shows besides the lines
    /// with their order: lines whose order is gone, or orders without lines.
    enum class Unmatched { Lines, Headers };
    /// The part of a tab's list design its kind gives: the joins, the row
    /// keys, the date range column and the hidden fields both tabs read
    /// (order and line keys, contact, entering user, last change). The tab
    /// adds its columns and its own hidden fields.
    static OrderListDesign kindDesign(const OrderKind& kind, Unmatched unmatched);
    /// The columns of the design that sort through an index of theirs
    /// (made by the schema upgrade): every column of the order, and the
    /// model of the lines.
    static void sortedByIndexes(OrderListDesign& design);

    /// The parts both tabs' forms name alike; the company key, its kind,
    /// the person box and the add button are the tab's own.
    template <typename Form> static QryParts formParts(Form& ui)
    {
        QryParts p;
        p.grid = ui.DBGridEh1;
        p.footer = ui.DBGridEh1Footer;
        p.orderCode = ui.edtordercode;
        p.productKey = ui.edtProductor;
        p.productType = ui.ProductType;
        p.date1 = ui.datetime1;
        p.date2 = ui.datetime2;
        p.payStatus = ui.PayStatus;
        p.find = ui.BtnFind;
        p.modify = ui.btnmodify;
        p.remove = ui.btndelete;
        p.output = ui.btnoutput;
        p.paste = ui.btnimport;
        return p;
    }

    explicit TOrderQryBase(QWidget* parent = nullptr);
    /// Wires the shared behaviour; call once the form is set up.
    void setupQry(const QryParts& parts, const OrderListDesign& design);
    [[nodiscard]] const QryParts& parts() const { return m_parts; }

    /// Runs the search the filters describe.
    virtual void search() = 0;
    /// Shows the price columns the user may see (after every search and
    /// layout restore).
    void applyPriceColumns();

    /// The line columns the product-key choice names.
    [[nodiscard]] QString productColumn() const;
    /// `column` compared with `value` by `how`: "=" or "contains".
    static QString compare(const QString& column, const QString& how, const QString& name);
    static QVariant containsValue(const QString& text);

    /// The order number of the filter area, trimmed.
    [[nodiscard]] QString orderCode() const;
    /// The order number's condition with its bound values; a number finds
    /// its order alone, whatever the other filters say.
    void codeFilter(QryFilter& f, const QString& condition, const SqlParams& values) const;
    /// The rest of the filter area in the order its statements were tuned
    /// with: payment state, person, the product condition the tab built
    /// (`product`, empty without a key), company key, creation-date range;
    /// and the log's description of them.
    void areaFilters(QryFilter& f, const QryFilter& product) const;
    /// The company key over the company column its kind names; `prefix`
    /// is the header's alias ("h.") or empty. False without a key.
    bool companyFilter(QryFilter& f, const QString& prefix) const;
    /// The creation-date range of the pickers; `prefix` as above. False
    /// when the pickers show the same moment.
    bool dateFilter(QryFilter& f, const QString& prefix) const;
    /// An ordinary user sees the orders he entered, found by number or not.
    static void ownOrdersOnly(QryFilter& f);
    /// Opens the list on the filter and writes the search's log row when it
    /// ran.
    bool runSearch(const QryFilter& f, bool allRows, const QString& order);

    /// Opens a list search and writes its log row when it ran.
    /// `fewLines`: the condition picks few lines through an index of theirs.
    bool openList(
        const QString& condition, const SqlParams& params, bool allRows, const QString& order, bool fewLines = false);

    /// Shows a screen modally (dialogs through the modal helper).
    static void showModalScreen(QWidget* screen);

    /// The text of a field in a row of the list.
    [[nodiscard]] QString rowText(int row, const QString& field) const;
    /// The orders of the selected rows (in list order, each once): their
    /// key field values; rows with an empty key are left out.
    [[nodiscard]] QStringList selectedOrders(const QString& keyField, QList<int>* firstRows = nullptr) const;

    /// The order key of the current row; empty when the list shows none or
    /// the row's order is gone.
    [[nodiscard]] QString currentOrder() const;
    /// Opens the entry screen on the order of the current row in `mode`.
    void openEntry(TOperType mode);
    /// Puts the stored order `key` into the opened entry screen and shows it.
    virtual void showOrder(QWidget* entry, const QString& key, TOperType mode) = 0;

    void OperatorChanged() override;
    void hideEvent(QHideEvent* event) override;

private:
    void btnaddClick();
    void btnmodifyClick();
    /// Deletes every order of the selected rows (rows without an order are
    /// not offered), after one question naming them; each order with its
    /// stock in one transaction. A failure stops there and says which
    /// order failed; the list is read again either way.
    void btndeleteClick();
    void btnoutputClick();
    void btnimportClick();
    void rowDoubleClicked(int row);
    void companyButton(int row);
    void saveLayout() const;

    QryParts m_parts;
    OrderListModel* m_model = nullptr;
    bool m_shownOnce = false;
};
