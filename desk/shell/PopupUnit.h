#pragma once

#include "core/DataSet.h"
#include "desk/kit/BaseFormUnit.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace Ui
{
class Tnoticeform;
}
#include <QTableView>
class TMainForm;
class TStockQryDetailModel;

/// "最新提醒": the small box in the bottom right corner that the main
/// window's reminder timer fills: inquiries sent to the user or answered
/// for them, inquiries waiting for a quote and unpaid sales orders whose
/// money is due within three days. A double click opens the inquiry or the
/// order a line is about, by the same privileges as the normal roads.
class Tnoticeform : public Tbaseform
{
    Q_OBJECT
public:
    explicit Tnoticeform(QWidget* parent = nullptr);
    ~Tnoticeform() override;

    void FormShow() override;

    /// One reminder tick of the main window: runs the reminder query and
    /// shows the box when it found lines. A failing query shows nothing
    /// (the main connection is opened again for the next tick).
    static void popuptimeTimer(TMainForm* main);

    /// Runs the reminder query for the signed-in user; false when it failed
    /// (the lines shown stay).
    bool Requery();
    /// The lines shown: tmpguid, title, message, msgtype, createtime,
    /// noticetype.
    [[nodiscard]] const MemDataSet& lines() const { return m_lines; }
    [[nodiscard]] QTableView* grid() const;
    /// The timer the check box switches (the main window's).
    void setTimer(QTimer* timer) { m_timer = timer; }

public slots:
    /// Opens what line `row` is about.
    void openLine(int row);
    void chkhideClick();

private:
    void DBGridEh1DblClick();
    /// The inquiry tab docked or shown again, then loadonequote.
    bool openInquiry(const QString& guid, bool disp);
    bool openOrder(const QString& guid);

    std::unique_ptr<Ui::Tnoticeform> ui;
    MemDataSet m_lines;
    TStockQryDetailModel* m_model = nullptr;
    QPointer<QTimer> m_timer;
};

extern Tnoticeform* noticeform;

/// Registers the reminder box and installs the reminder tick on the main
/// window's timer. Safe to call more than once.
void RegisterReminders();
