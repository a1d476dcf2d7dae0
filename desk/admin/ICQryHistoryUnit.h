#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <QString>

#include <memory>

namespace Ui
{
class TFrmICQryHistory;
}

/// The stock-query history: the keywords users searched in the stock query
/// over a range of days, for one user or all. The account list opens it,
/// not modally, with its user preset.
class TFrmICQryHistory : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TFrmICQryHistory(QWidget* parent = nullptr);
    ~TFrmICQryHistory() override;

    /// The user to preselect when shown.
    QString defaultusername;

    void FormShow() override;

public slots:
    void btnQryClick();

private:
    std::unique_ptr<Ui::TFrmICQryHistory> ui;
};

extern TFrmICQryHistory* FrmICQryHistory;
