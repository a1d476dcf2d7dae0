#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TfrmSellHetongSet;
}
class DbQuery;

/// The contract settings dialog: the sales contract's fixed text, kept in
/// the PrintSet row "SellHeTong", edited in one memo. Made when needed and
/// freed after use.
class TfrmSellHetongSet : public TbaseDialog
{
    Q_OBJECT
public:
    /// The most characters the stored text holds (line ends count two).
    static constexpr int kMaxLength = 8000;

    explicit TfrmSellHetongSet(QWidget* parent = nullptr);
    ~TfrmSellHetongSet() override;

    void FormShow() override;
    /// Reads the stored text into the memo and into MySellHetong. False,
    /// after the database's error box, when it cannot be read.
    bool LoadSellHetong();

public slots:
    void btnsaveClick();

private:
    std::unique_ptr<Ui::TfrmSellHetongSet> ui;
    std::unique_ptr<DbQuery> qry1;
};

extern TfrmSellHetongSet* frmSellHetongSet;
