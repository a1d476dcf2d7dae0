#pragma once

#include "core/GlobalUnit.h"
#include "core/model/QuotePriceUnit.h"

#include <QDialog>
#include <QList>

#include <memory>

namespace Ui
{
class Tquotepricebuyform;
}
class TExcelGrid;

/// "记录采购询价": a purchase-inquiry grid kept with the program but opened
/// by none of its screens; its save button does nothing. In add mode the
/// grid grows a row when the user moves down past the last one; in modify
/// mode its first row shows the first inquiry of `Oldlist`.
class Tquotepricebuyform : public QDialog
{
    Q_OBJECT
public:
    explicit Tquotepricebuyform(QWidget* parent = nullptr);
    ~Tquotepricebuyform() override;

    TOperType opertype = OTAdd;
    QList<TModelQuotePrice> Oldlist;
    QString needquote;

    [[nodiscard]] TExcelGrid* grid() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();

    std::unique_ptr<Ui::Tquotepricebuyform> ui;
};

extern Tquotepricebuyform* quotepricebuyform;
