#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TCleanMergeFrm;
}

/// The options of the stock tidy-merge: which columns, besides the model,
/// two neighbouring stock lines must share to become one.
class TCleanMergeFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TCleanMergeFrm(QWidget* parent = nullptr);
    ~TCleanMergeFrm() override;

    void FormShow() override;

    [[nodiscard]] bool byBrand() const;
    [[nodiscard]] bool byPackage() const;
    [[nodiscard]] bool byYear() const;
    /// "编码": the store location.
    [[nodiscard]] bool byCode() const;
    /// "仓库位置": the supplier code.
    [[nodiscard]] bool byStore() const;

private slots:
    void BitBtn1Click();

private:
    std::unique_ptr<Ui::TCleanMergeFrm> ui;
};

extern TCleanMergeFrm* CleanMergeFrm;
