#pragma once

#include "desk/BaseFormUnit.h"

#include <QDateTime>

#include <memory>

namespace Ui
{
class TLogForm;
}

class QSortFilterProxyModel;
class QStandardItemModel;

/// The operation-log screen: the log rows of a time range, for one user or
/// all, newest first; shows a row's details, deletes the selected rows
/// (leaving a log row that says so) and exports the rows to a CSV file.
/// Shown modally and maximised by the main window.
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
    // Roles of a row's first cell.
    static constexpr int LogIDRole = Qt::UserRole + 1;
    static constexpr int StatusRole = Qt::UserRole + 2;
    static constexpr int DetailRole = Qt::UserRole + 3; // OldData, or NewData when it is blank
    static constexpr int TimeRole = Qt::UserRole + 4;

    /// A row's details as the detail box shows them: OldData, or NewData
    /// when OldData is blank, with ";" turned into line breaks.
    static QString detailText(const QString& oldData, const QString& newData);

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
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_sorted;
    // The range and user of the last search.
    QDateTime m_from;
    QDateTime m_before;
    QString m_user;
};

extern TLogForm* LogForm;
