#pragma once

#include "desk/kit/BaseFormUnit.h"

#include "core/db/DbQuery.h"

#include <QDate>

#include <memory>

namespace Ui
{
class TStock_CleanForm;
}
class SupplierCodeLists;

/// "库存清除": deletes the whole stock, or the lines last written within a
/// range of days, optionally only those of chosen suppliers.
class TStock_CleanForm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TStock_CleanForm(QWidget* parent = nullptr);
    ~TStock_CleanForm() override;

    void FormShow() override;
    [[nodiscard]] SupplierCodeLists* codeLists() const { return m_codes; }

    /// The condition over `ic` of a clearing that is not of the whole
    /// stock: last written from `from` to `to`, both days whole, and of
    /// the given supplier codes when there are any.
    static QString cleanCondition(const QDate& from, const QDate& to, const QStringList& codes, SqlParams& params);

public slots:
    void Button5Click();

private:
    std::unique_ptr<Ui::TStock_CleanForm> ui;
    SupplierCodeLists* m_codes = nullptr;
};

extern TStock_CleanForm* Stock_CleanForm;
