#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TStock_OutputForm;
}
class SupplierCodeLists;

/// "库存导出": writes the stock, or the stock of chosen suppliers, into the
/// files 1.CSV, 2.CSV, … of the program folder in one of four layouts and
/// opens the last one.
class TStock_OutputForm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TStock_OutputForm(QWidget* parent = nullptr);
    ~TStock_OutputForm() override;

    void FormShow() override;
    [[nodiscard]] SupplierCodeLists* codeLists() const { return m_codes; }

public slots:
    void Button5Click();

private:
    std::unique_ptr<Ui::TStock_OutputForm> ui;
    SupplierCodeLists* m_codes = nullptr;
};

extern TStock_OutputForm* Stock_OutputForm;
