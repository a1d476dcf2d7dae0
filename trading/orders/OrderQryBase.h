#pragma once

#include "core/db/DbQuery.h"
#include "desk/kit/BaseFormUnit.h"

#include <QDateTime>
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
struct OrderListDesign;

/// What the purchase and sales order tabs share: the filter area (order
/// number, product key, company key, creation-date range, payment state,
/// person), the line list with its footer, layout, price columns and
/// company-code buttons, the export, and opening the screens of other
/// parts of the program by name. Each tab is a thin screen on top that
/// names its controls, its statement and its commands.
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
        QString layoutSection; // of gridfile.ini
        QString entryLog; // the log row of the first showing
        QString companyPrivilege; // data code that shows the company
        QString companyRefusal; // the text when it is missing
        int companyType = 1; // 1 customers, 2 suppliers
    };

    explicit TOrderQryBase(QWidget* parent = nullptr);
    /// Wires the shared behaviour; call once the form is set up.
    void setupQry(const QryParts& parts, const OrderListDesign& design);
    [[nodiscard]] const QryParts& parts() const { return m_parts; }

    /// Runs the search the filters describe.
    virtual void search() = 0;
    /// Shows the price columns the user may see (after every search and
    /// layout restore).
    virtual void applyPriceColumns() = 0;

    /// The line columns the product-key choice names.
    [[nodiscard]] QString productColumn() const;
    /// `column` compared with `value` by `how`: "=" or "contains".
    static QString compare(const QString& column, const QString& how, const QString& name);
    static QVariant containsValue(const QString& text);

    /// Opens a list search and writes its log row when it ran.
    /// `fewLines`: the condition picks few lines through an index of theirs.
    bool openList(
        const QString& condition, const SqlParams& params, bool allRows, const QString& order, bool fewLines = false);

    /// Shows a screen modally (dialogs through the modal helper).
    static void showModalScreen(QWidget* screen);

    /// The export command ("导出"), then the log row `logText`.
    void exportList(const QString& logText);

    /// The text of a field in a row of the list.
    [[nodiscard]] QString rowText(int row, const QString& field) const;
    /// The orders of the selected rows (in list order, each once): their
    /// key field values; rows with an empty key are left out.
    [[nodiscard]] QStringList selectedOrders(const QString& keyField, QList<int>* firstRows = nullptr) const;

    /// How a tab deletes its orders.
    struct Deletion {
        QString keyField; // the order key of a row
        QString kind; // "入库单", "销售单"
        /// False (after its own message) when a selected row may not go.
        std::function<bool(int row)> allowed;
        /// Deletes one order with its stock; false when nothing changed.
        std::function<bool(const QString& key)> remove;
    };
    /// Deletes every order of the selected rows (rows without an order are
    /// not offered), after one question naming them; each order with its
    /// stock in one transaction. A failure stops there and says which
    /// order failed; the list is read again either way.
    void deleteSelected(const Deletion& deletion);

    void OperatorChanged() override;
    void hideEvent(QHideEvent* event) override;

private:
    void companyButton(int row);
    void saveLayout() const;

    QryParts m_parts;
    OrderListModel* m_model = nullptr;
    bool m_shownOnce = false;
};
