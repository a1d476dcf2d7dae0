#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <QDateTime>
#include <QHash>

#include <memory>

namespace Ui
{
class TLogForm;
}

class QIdentityProxyModel;
class TPagedListModel;

/// The operation-log screen: the log rows of a time range, for one user or
/// all, newest first, read a page at a time as the grid scrolls and sorted
/// by the database; shows a row's details, deletes the selected rows
/// (leaving a log row that says so) and exports the rows to a CSV file.
/// Shown modally and maximised by the main window; the grid's column layout
/// is kept in gridfile.ini.
class TLogForm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TLogForm(QWidget* parent = nullptr);
    ~TLogForm() override;

    /// Fills the user list, sets the range to the last seven days up to the
    /// end of today and empties the grid.
    void FormShow() override;

    /// Columns of the grid.
    enum Column { ColUserName, ColCreateTime, ColOperateName, ColOperateType, ColRequestIP, ColumnCount };

    /// The rows found; empty until "查询".
    [[nodiscard]] TPagedListModel* rows() const { return m_rows; }

    /// A row's details as the detail box shows them: OldData, or NewData
    /// when OldData is blank, with ";" turned into line breaks.
    static QString detailText(const QString& oldData, const QString& newData);
    /// The details a row carries (OldData, or NewData when OldData is
    /// blank), as exported.
    [[nodiscard]] QString details(int row) const;

public slots:
    void btnFindClick();
    void btndeleteClick();
    void btnoutputClick();
    /// The detail box of the row at `index` (a row with details only).
    void DBGridEh1DblClick(const QModelIndex& index);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void CloseQuery();

    std::unique_ptr<Ui::TLogForm> ui;
    TPagedListModel* m_rows;
    QIdentityProxyModel* m_painted;
    QHash<int, int> m_hiddenWidths;
    // The range and user of the last search.
    QDateTime m_from;
    QDateTime m_before;
    QString m_user;
};

extern TLogForm* LogForm;
