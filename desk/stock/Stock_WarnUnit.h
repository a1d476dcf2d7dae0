#pragma once

#include "core/model/SimpleICUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>

#include <memory>

namespace Ui
{
class TStock_WarnForm;
}
class TExcelGrid;

/// Warning levels of the selected stock lines: one row per line, only the
/// warning quantity editable. Every row is checked before any is saved, and
/// all are saved in one batch.
class TStock_WarnForm : public TbaseDialog
{
    Q_OBJECT
public:
    enum Column { ColModel, ColProductor, ColPackage, ColQuantity, ColWarn, ColumnCount = 13 };

    explicit TStock_WarnForm(QWidget* parent = nullptr);
    ~TStock_WarnForm() override;

    /// One record per grid row, in row order (identity and warning level).
    QList<TModelsimpleIC> Oldlist;

    [[nodiscard]] TExcelGrid* ExcelGrid1() const;

private slots:
    void SaveBtnClick();

protected:
    void done(int result) override;

private:
    std::unique_ptr<Ui::TStock_WarnForm> ui;
};

extern TStock_WarnForm* Stock_WarnForm;
