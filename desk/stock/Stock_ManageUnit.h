#pragma once

#include <QWidget>

#include <memory>

namespace Ui
{
class TStock_ManageForm;
}
class QTableView;
class TPagedListModel;

/// A stock management screen that the program creates but never opens:
/// search fields and a grid on the stock table. Its working commands are
/// the supplier-code replacement and the stamp of the editor on a row
/// about to be edited; the search reads its key and stops there.
class TStock_ManageForm : public QWidget
{
    Q_OBJECT
public:
    explicit TStock_ManageForm(QWidget* parent = nullptr);
    ~TStock_ManageForm() override;

    /// The stock lines of the grid (never opened by the screen itself).
    TPagedListModel* ADOQuery1 = nullptr;
    [[nodiscard]] QTableView* grid() const;
    /// The key the last search read.
    [[nodiscard]] const QString& searchKey() const { return m_key; }

public slots:
    void BtnFindClick();
    void BtnCountClick();
    /// Before a row is edited: the current user becomes its editor.
    void ADOQuery1BeforeEdit(int row);

private:
    std::unique_ptr<Ui::TStock_ManageForm> ui;
    QString m_key;
};

extern TStock_ManageForm* Stock_ManageForm;
