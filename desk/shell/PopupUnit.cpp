// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_PopupUnit.h"

#include "desk/shell/PopupUnit.h"

#include "core/GlobalUnit.h"
#include "core/bll/NoticeUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockQryGrid.h"
#include "desk/shell/MainUnit.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

// Holds the one shared reminder box. The first instance built enters itself here and its
// destructor clears the pointer again, so the timer tick and the registered factory reuse a living
// box instead of building another.
Tnoticeform* noticeform = nullptr;

namespace
{

/// The reminder lines, each drawn in the colour of its kind.
class ReminderModel : public TStockQryDetailModel
{
public:
    using TStockQryDetailModel::TStockQryDetailModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the background is decided here; text, alignment and the other roles stay with the
        // base model.
        if (role != Qt::BackgroundRole)
            return TStockQryDetailModel::data(index, role);
        // noticetype is not one of the displayed columns, so it is looked up in the rows by name.
        // A row set without that field gives a negative index and therefore no colour.
        const int f = rows().fieldIndex(QStringLiteral("noticetype"));
        if (!index.isValid() || f < 0)
            return {};
        switch (MemDataSet::toInteger(rows().value(index.row(), f))) {
        case BllNotice::Unquoted:
            return QColor(Qt::yellow);
        case BllNotice::Replied:
            return QColor(Qt::white);
        case BllNotice::MoneyDue:
            return QColor(0xFF, 0xAC, 0xAC);
        // InquirySent lines end up here and keep the normal background of the grid.
        default:
            return {};
        }
    }
};

/// The main window's privilege key of one of its buttons.
bool mainWindowAllows(const char* button)
{
    // The key is the window's object name directly followed by the button name: "MainForm" and
    // "btnquoteqry" give "MainFormbtnquoteqry". The fixed name stands in when there is no main
    // window to ask.
    const QString form = MainForm ? MainForm->objectName() : QStringLiteral("MainForm");
    return UserHasRule(form + QLatin1String(button));
}

} // namespace

Tnoticeform::Tnoticeform(QWidget* parent)
    : Tbaseform(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::Tnoticeform>())
{
    ui->setupUi(this);
    m_model = new ReminderModel({ { QStringLiteral("msgtype"), QStringLiteral("类型") },
                                    { QStringLiteral("title"), QStringLiteral("内容"), false, true },
                                    { QStringLiteral("createtime"), QStringLiteral("时间"), true } },
        {}, this);
    QTableView* g = ui->DBGridEh1;
    g->setModel(m_model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    // Each column as wide as its longest kind of text needs (the kind, a
    // model of about 20 characters, the date), at least its design width;
    // the box as wide as its columns.
    const QFontMetrics metrics = g->fontMetrics();
    // Three blanks plus 8 pixels of air per column. With a blank 4 pixels wide that is 20, so a
    // kind text of 60 pixels asks for 80 and wins over the minimum of 68.
    const int pad = 3 * metrics.horizontalAdvance(QLatin1Char(' ')) + 8;
    const int widths[] = { std::max(68, metrics.horizontalAdvance(QStringLiteral("询价未报价")) + pad),
        std::max(168, metrics.horizontalAdvance(QStringLiteral("admin添加型号是：MAX3232ECDR-TR")) + pad),
        std::max(66, metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + pad) };
    for (int c = 0; c < 3; ++c)
        g->setColumnWidth(c, widths[c]);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // Room for the vertical scroll bar is counted in from the start, since the box cannot grow
    // once the list gets long. With minimum columns (68 + 168 + 66 = 302), a frame of 1, a scroll
    // bar of 16 and no margins the sum is 324, and the lower limit of 327 applies.
    const int width = widths[0] + widths[1] + widths[2] + 2 * g->frameWidth()
        + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + margins.left() + margins.right() + 4;
    setFixedSize(std::max(327, width), 252);
    connect(g, &QTableView::doubleClicked, this, &Tnoticeform::DBGridEh1DblClick);
    connect(ui->chkhide, &QCheckBox::clicked, this, &Tnoticeform::chkhideClick);
    if (!noticeform)
        noticeform = this;
}

Tnoticeform::~Tnoticeform()
{
    // A further box that was built while another held the pointer must not clear it when it goes.
    if (noticeform == this)
        noticeform = nullptr;
}

QTableView* Tnoticeform::grid() const
{
    return ui->DBGridEh1;
}

void Tnoticeform::FormShow()
{
    Tbaseform::FormShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The bottom right corner of the desktop, clear of the task bar.
        const QRect area = screen->availableGeometry();
        // QRect::right() and bottom() name the last pixel inside the area, hence the + 1. On an
        // area 1920 wide starting at 0, a box 327 wide lands at x = 1920 - 327 - 5 = 1588.
        move(area.right() + 1 - width() - 5, area.bottom() + 1 - height() - 18);
    }
}

void Tnoticeform::popuptimeTimer(TMainForm* main)
{
    // The registry is asked first; the shared pointer or a new box serves only when it yields no
    // box of this type.
    auto* box = qobject_cast<Tnoticeform*>(screens::instance(QStringLiteral("noticeform")));
    if (!box)
        box = noticeform ? noticeform : new Tnoticeform;
    // Handed over before the box can appear, so the check box has a timer to switch from the first
    // showing on.
    if (main)
        box->setTimer(main->popuptime);
    // The query runs on a visible box too, which refreshes its lines in place. An empty result
    // keeps a hidden box hidden but does not close an open one.
    if (box->Requery() && !box->m_lines.IsEmpty() && !box->isVisible())
        box->show();
}

bool Tnoticeform::Requery()
{
    DbConnection* conn = DataModule1 ? DataModule1->ADOConnection1 : nullptr;
    // Without a data module or a signed-in user there is nothing to ask for, and the lines shown
    // stay as they are.
    if (!conn || CurUserID <= 0)
        return false;
    DbQuery q(conn);
    q.setSQL(BllNotice::reminderSql(CurUserType == 1));
    q.setParams(BllNotice::reminderParams(CurUserID, platform::now().date()));
    try {
        q.Open();
    } catch (const std::exception&) {
        // Silent: a lost main connection is opened again for the next tick.
        try {
            if (!conn->Connected())
                conn->Open();
        } catch (const std::exception&) {
        }
        return false;
    }
    // The new lines are gathered in a local set first, so the old ones remain in place until the
    // whole result has been read.
    MemDataSet lines;
    // The order must match the values given to appendRow below. tmpguid, message and noticetype
    // are not displayed; openLine reads them back when a line is opened.
    lines.setFields({ QStringLiteral("tmpguid"), QStringLiteral("title"), QStringLiteral("message"),
        QStringLiteral("msgtype"), QStringLiteral("createtime"), QStringLiteral("noticetype") });
    for (q.First(); !q.Eof(); q.Next()) {
        const int kind = q.AsInteger(QStringLiteral("noticetype"));
        const QString part1 = q.AsString(QStringLiteral("part1"));
        // The title depends on the kind: an unquoted line with part1 "admin" and part2 "MAX3232"
        // reads "admin添加型号是：MAX3232", a due order gets the prefix "销售单：", and other kinds show
        // part1 alone.
        QString title = part1;
        if (kind == BllNotice::Unquoted)
            title = part1 + QStringLiteral("添加型号是：") + q.AsString(QStringLiteral("part2"));
        else if (kind == BllNotice::MoneyDue)
            title = QStringLiteral("销售单：") + part1;
        lines.appendRow({ q.AsString(QStringLiteral("tmpguid")), title, q.AsString(QStringLiteral("message")),
            BllNotice::kindText(kind), q.FieldValue(QStringLiteral("createtime")), kind });
    }
    lines.setActive(true);
    // The grid's model and m_lines receive the same rows in the same order, which lets openLine
    // use a grid row number as an index into m_lines.
    m_lines = lines;
    m_model->setRows(m_lines);
    return true;
}

void Tnoticeform::DBGridEh1DblClick()
{
    // Without a current cell the row is -1, which openLine turns away.
    openLine(ui->DBGridEh1->currentIndex().row());
}

void Tnoticeform::openLine(int row)
{
    if (m_lines.IsEmpty() || row < 0 || row >= m_lines.RecordCount())
        return;
    const auto field
        = [this, row](const char* name) { return m_lines.value(row, m_lines.fieldIndex(QLatin1String(name))); };
    const int kind = MemDataSet::toInteger(field("noticetype"));
    // The message field carries the guid of the inquiry or sales order to load, not a text for the
    // user.
    const QString message = MemDataSet::valueText(field("message"));
    bool opened = false;
    switch (kind) {
    case BllNotice::Unquoted:
        opened = openInquiry(message, false);
        break;
    case BllNotice::Replied:
        opened = openInquiry(message, true);
        break;
    case BllNotice::InquirySent:
        opened = openInquiry(message, false);
        break;
    case BllNotice::MoneyDue:
        opened = openOrder(message);
        break;
    default:
        return;
    }
    // A notice is done with once it was opened.
    if (opened && (kind == BllNotice::Replied || kind == BllNotice::InquirySent)) {
        // Unquoted and MoneyDue lines are not deleted here; they stay until the query stops
        // returning them. The guid is read before Requery replaces m_lines.
        BllNotice::DeleteNotice(MemDataSet::valueText(field("tmpguid")), CurUserID);
        Requery();
    }
}

bool Tnoticeform::openInquiry(const QString& guid, bool disp)
{
    // The road through the main window's button, with its privilege.
    if (!mainWindowAllows("btnquoteqry")) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("您没有使用询报价查询的权限"));
        return false;
    }
    if (MainForm)
        MainForm->btnquoteqryClick();
    // The click reports no result, so whether the screen now exists tells if it was opened.
    QWidget* tab = screens::existing(QStringLiteral("QuotePriceQryForm"));
    // Without a main window there is no work area to dock in, and the screen is shown as a window
    // of its own.
    if (!tab && !MainForm) {
        tab = screens::instance(QStringLiteral("QuotePriceQryForm"));
        if (tab)
            tab->show();
    }
    if (!tab)
        return false;
    // Called by name, so this unit needs no knowledge of the screen's class. The result only says
    // whether the call could be made; when it is false the notice is kept.
    return QMetaObject::invokeMethod(tab, "loadonequote", Q_ARG(QString, guid), Q_ARG(bool, disp));
}

bool Tnoticeform::openOrder(const QString& guid)
{
    if (!mainWindowAllows("btnsaleordermanage")) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("您没有使用销售管理的权限"));
        return false;
    }
    QWidget* screen = screens::openable(this, QStringLiteral("Order_QrySellForm"), QStringLiteral("销售管理"));
    // The order is loaded before the screen is brought forward, so a failed call leaves the
    // display unchanged.
    if (!screen || !QMetaObject::invokeMethod(screen, "LoadOrder", Q_ARG(QString, guid)))
        return false;
    // Shown where it is: in its tab when docked, else as a window.
    const ScreenRules* rules = ScreenRules::of(screen);
    if (rules && rules->MyTab() && MainForm)
        MainForm->btnsaleordermanageClick();
    else
        screen->show();
    screen->raise();
    return true;
}

void Tnoticeform::chkhideClick()
{
    // The timer is unknown until the first tick hands it over, and the QPointer turns null by
    // itself should the timer be destroyed.
    if (!m_timer)
        return;
    // Ticking the box stops the reminders altogether, not just this window; clearing it starts a
    // full new interval.
    if (ui->chkhide->isChecked())
        m_timer->stop();
    else
        m_timer->start();
}

void RegisterReminders()
{
    screens::registerScreen(QStringLiteral("noticeform"), [] { return noticeform ? noticeform : new Tnoticeform; });
    TMainForm::setReminderHandler(&Tnoticeform::popuptimeTimer);
}
