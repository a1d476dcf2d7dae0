#pragma once

#include "core/db/DbQuery.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui
{
class TQuotePriceOutputForm;
}

/// Inquiries written to a CSV file, one line per quote (an inquiry without
/// quotes gives one line): those of a state, an operator and a span of
/// creation days; an ordinary user's own inquiries only (those he created
/// or changed last).
class TQuotePriceOutputForm : public QDialog
{
    Q_OBJECT
public:
    /// The file's first line: the 20 column names.
    static QString header();

    explicit TQuotePriceOutputForm(QWidget* parent = nullptr);
    ~TQuotePriceOutputForm() override;

    /// The export ("导出").
    void btnoutputClick();

    /// The condition of the chosen state, operator and days (without
    /// "where"; empty for none), with its values, and its description for
    /// the log.
    struct Filter {
        QString where;
        SqlParams params;
        QString description;
    };
    [[nodiscard]] Filter filter() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TQuotePriceOutputForm> ui;
};

extern TQuotePriceOutputForm* QuotePriceOutputForm;
