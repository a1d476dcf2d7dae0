#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui
{
class TQuotePriceImportForm;
}

/// Customer inquiries read from an Excel 8.0 workbook or a CSV file laid out
/// like the ten-column template ("*型号,*数量,品牌,…"), stored as inquiries of
/// type 1 quoted by the own company. A row without model or with a quantity
/// that is no number is an error row; so is a row the database does not
/// take (a quote longer than its column): the summary counts the stored
/// inquiries.
class TQuotePriceImportForm : public QDialog
{
    Q_OBJECT
public:
    /// The template's one line.
    static QString templateLine();

    explicit TQuotePriceImportForm(QWidget* parent = nullptr);
    ~TQuotePriceImportForm() override;

    /// The import of the file named in `Filepathedit` ("确定导入").
    void SubmitBtnClick();
    /// Writes the template to a file the user chooses ("下载导入模板").
    void Label2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BrowserBtnClick();
    /// Reads and stores the rows of a data set read from the file.
    void importFile(const QString& fileName);

    std::unique_ptr<Ui::TQuotePriceImportForm> ui;
};

extern TQuotePriceImportForm* QuotePriceImportForm;
