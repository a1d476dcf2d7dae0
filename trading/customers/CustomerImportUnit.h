#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace Ui
{
class TCustomerImportFrm;
}
class ImportSheet;

/// "导入客户供应商资料": adds the companies of a workbook's first sheet or of
/// a CSV file to the customer or supplier list, in one batch. The file holds
/// the code, the name and then one column per ticked field, in the boxes'
/// fixed order. Rows without code or name and codes the list has already
/// are left out and counted.
class TCustomerImportFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TCustomerImportFrm(QWidget* parent = nullptr);
    ~TCustomerImportFrm() override;

    /// 1 customers, 2 suppliers.
    int customertype = 1;

    void FormShow() override;

    /// What the last import did (for the caller and the tests).
    struct Result {
        int rows = 0; // records in the file
        int added = 0; // companies stored
        int blank = 0; // rows without code or name
        int existing = 0; // codes the list had already
        QStringList refused; // rows the database refused, named "第N行：…"
    };
    [[nodiscard]] const Result& lastResult() const { return m_result; }

    /// Replaces the open-file dialog (tests); an empty function restores it.
    static void setFilePicker(std::function<QString(QWidget*)> picker);

public slots:
    void BrowserBtnClick();
    void ImportBtnClick();

private:
    /// Stores the file's records; false after an error (nothing stored),
    /// with `error` set when the file could not be read to its end.
    bool store(ImportSheet& rows, const QList<int>& fields, QString* error);

    std::unique_ptr<Ui::TCustomerImportFrm> ui;
    Result m_result;
    bool m_cancelled = false;
};

extern TCustomerImportFrm* CustomerImportFrm;
