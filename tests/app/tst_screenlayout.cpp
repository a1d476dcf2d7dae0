// Every screen of the program as the user first sees it, on the house fonts
// and at the size of the screen it runs on (ctest runs this test on a
// 1600 × 1000 screen and on a 1366 × 768 one): every caption, label and
// button text fits its widget, no two visible widgets side by side cover
// each other, and every window fits the screen. Print previews open over
// most of the screen with the page fitted, and the printed layouts keep the
// same rules on their laid-out items, whatever the lengths of their texts.
#include "app/Screens.h"
#include "controls/FontSubstitutes.h"
#include "core/GlobalUnit.h"
#include "core/db/UpdateDataBase.h"
#include "desk/kit/BaseFormUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/LoginUnit.h"
#include "desk/shell/MainUnit.h"
#include "desk/shell/PopupUnit.h"
#include "desk/shell/frm_AccessExmain.h"
#include "platform/AppPaths.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"
#include "trading/printing/BandReport.h"
#include "trading/printing/PrintDuiMoneyUnit.h"
#include "trading/printing/PrintSellHetongUnit.h"
#include "trading/printing/PrintSellUnit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace
{

/// The screens whose only content is a trading site's page in the embedded
/// browser: nothing of ours to lay out, and showing them starts the site.
const QStringList kBrowserScreens
    = { QStringLiteral("Update2HqewForm"), QStringLiteral("Update2ICnetForm"), QStringLiteral("Update2WeiKuForm") };
/// The printed layouts: checked through their previews and laid-out pages.
const QStringList kPrintLayouts
    = { QStringLiteral("PrintSellForm"), QStringLiteral("printsellhetongform"), QStringLiteral("PrintDuiMoneyform") };

// Names a widget in a fault line by its object name, or its class name when it has none, followed
// by its caption in quotes. A label named lblTel that shows Tel comes out as lblTel "Tel".
QString describe(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (const auto* group = qobject_cast<const QGroupBox*>(w))
        text = group->title();
    // An unnamed widget can then still be told by its kind, such as QLabel.
    const QString name
        = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    // The caption is held to 40 characters, so a long paragraph in a label does not swamp the
    // fault list.
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text.left(40));
}

/// Inside a list, table or other scrolled content: cells and scrolled
/// pages are the data's, not the screen's layout.
bool inScrolledContent(const QWidget* w, const QWidget* top)
{
    // The walk starts at the parent, so a scroll area or its viewport does not count as lying
    // inside itself, only what is under the viewport does. Qt gives the viewport of every
    // QAbstractScrollArea this object name.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return true;
    }
    return false;
}

/// The width a push or tool button needs for its text and icon, as the
/// style lays out its contents (the style's minimum width aside); 0 for a
/// button that shows its icon only.
int buttonNeeds(const QAbstractButton* button)
{
    const QFontMetrics fm(button->font());
    // TextShowMnemonic leaves the & of a shortcut out of the measure, as it is not drawn as a
    // character.
    const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
    // An icon takes its own width and a gap of 4 pixels before the text.
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        // The style ICON_ONLY applies to the picture alone, so the text is not measured. With no
        // icon set, the text is what has to fit and the sum below is used.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return 0;
        return text.width() + icon + 4;
    }
    // The margin metric covers both sides at once, while the frame width is for one side and so is
    // doubled. A text 40 wide without icon, with a margin of 6 and a frame of 1, needs 40 + 6 + 2
    // = 48.
    const QStyle* style = button->style();
    return text.width() + icon + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
        + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

/// Why the text of `w` does not show whole; empty when it does.
QString textFault(const QWidget* w)
{
    // Each kind of widget returns from its own branch, and a widget that is neither label, button
    // nor group box has no text to judge here and yields an empty result.
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            return {};
        // The room for text is what remains inside the frame and the label's own margin, which is
        // taken off all four sides.
        const QRect room = label->contentsRect().marginsRemoved(
            QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
        // QLabel makes the same choice when it draws with AutoText. Measuring markup as plain text
        // would count the tags as visible characters.
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QSize needs;
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            // A QTextDocument has a margin of its own by default, which would be added to the size
            // and make fitting labels look cut.
            doc.setDocumentMargin(0);
            doc.setHtml(label->text());
            // The width must be set before the size is read, since the height of wrapped text
            // follows from it.
            if (label->wordWrap())
                doc.setTextWidth(room.width());
            // A wrapped text breaks to the width it is given, so its width is put at 0 and only
            // the height can fail. The fractional sizes are rounded up, never down.
            needs
                = QSize(int(std::ceil(label->wordWrap() ? 0 : doc.idealWidth())), int(std::ceil(doc.size().height())));
        } else if (label->wordWrap()) {
            // heightForWidth answers for the whole label, so the height that frame and margin take
            // is subtracted to compare text with text room. A label 60 high with room for 52 and
            // an answer of 40 needs 40 - 8 = 32.
            needs = QSize(0, label->heightForWidth(label->width()) - (label->height() - room.height()));
        } else {
            // Only a label with a buddy treats & as a shortcut mark, elsewhere it is an ordinary
            // character and takes up width.
            needs = label->fontMetrics().size(label->buddy() ? Qt::TextShowMnemonic : 0, label->text());
        }
        // One pixel over is let pass, so rounding of font sizes does not raise a fault. With room
        // for 100, a need of 101 passes and 102 fails.
        if (needs.width() > room.width() + 1 || needs.height() > room.height() + 1)
            return QStringLiteral("needs %1×%2, has %3×%4")
                .arg(needs.width())
                .arg(needs.height())
                .arg(room.width())
                .arg(room.height());
        return {};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().trimmed().isEmpty())
            return {};
        int needs = 0;
        // The size hint of these two includes the indicator and its spacing. For other buttons the
        // hint may include the style's minimum width, which would fault a narrow button whose
        // caption fits, so buttonNeeds adds up the parts instead.
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
            needs = button->sizeHint().width();
        else
            needs = buttonNeeds(button);
        // The height is judged for one line of text and without the extra pixel. A tool button
        // that shows its icon only needs a width of 0 but still passes through this height check.
        const int textHeight = button->fontMetrics().height();
        if (needs > button->width() + 1 || textHeight > button->height())
            return QStringLiteral("needs %1 wide, has %2×%3").arg(needs).arg(button->width()).arg(button->height());
        return {};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        if (group->title().trimmed().isEmpty())
            return {};
        // A checkable group gets 24 more for its box, and 8 are kept for the two ends of the
        // title. A title 60 wide on a checkable group needs 60 + 24 + 8 = 92, so a group of 92
        // passes and one of 91 does not.
        const int needs = group->fontMetrics().horizontalAdvance(group->title()) + (group->isCheckable() ? 24 : 0) + 8;
        if (needs > group->width())
            return QStringLiteral("title needs %1 wide, has %2").arg(needs).arg(group->width());
    }
    return {};
}

/// Widgets whose children are their own machinery (scroll bars, editors,
/// tab pages): they are not side-by-side widgets of the screen.
bool composite(const QWidget* w)
{
    // layoutFaults asks this after it has checked the widget's own text and place, so only the
    // comparison of the children with each other is skipped.
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w) || qobject_cast<const QLineEdit*>(w)
        || w->inherits("Tlindelbutton"); // a flat button: its shape under its caption
}

// isVisible also requires every ancestor to be visible, so a screen must be shown before it is
// checked, or all its widgets drop out and no fault is found. Separate windows have their own
// coordinates and are left out, and a widget without area covers nothing.
bool shown(const QWidget* w)
{
    return w->isVisible() && !w->isWindow() && w->width() > 0 && w->height() > 0;
}

/// The faults of the widgets of `top` (itself included).
QStringList layoutFaults(QWidget* top)
{
    // Visits `top` and all its descendants. Each is checked for its own text and place, then its
    // direct children are compared in pairs; deeper levels get their turn when their parent is
    // visited.
    QStringList faults;
    QList<QWidget*> all { top };
    all += top->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(all)) {
        // `top` is exempt because it may be a window, which shown() refuses. findChildren also
        // descends into dialogs owned by `top`, and the window comparison keeps their contents
        // out.
        if (w != top && (!shown(w) || w->window() != top->window()))
            continue;
        // The walk goes up to the window and not just to `top`, so scroll areas around `top` count
        // as well.
        if (inScrolledContent(w, top->window()))
            continue;
        if (const QString fault = textFault(w); !fault.isEmpty())
            faults << QStringLiteral("%1: text cut (%2)").arg(describe(w), fault);
        // The part of a text widget beyond its parent is cut off.
        if (w != top && (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) {
            // The geometry of a widget is in its parent's coordinates, as is the parent's rect, so
            // the two can be compared directly. `top` is left out, as it may have no parent.
            const QWidget* parent = w->parentWidget();
            if (!parent->rect().contains(w->geometry()))
                faults << QStringLiteral("%1: reaches beyond %2").arg(describe(w), describe(parent));
        }
        // A list of captions to tick (privileges, options): every item whole.
        if (const auto* list = qobject_cast<const QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                const QRect shownRect = list->visualItemRect(list->item(i));
                // The hint is the width the item wants for its text and tick box, while
                // visualItemRect is the width it was given.
                const int needs = list->sizeHintForIndex(list->model()->index(i, 0)).width();
                if (shownRect.width() + 1 < needs) {
                    faults << QStringLiteral("%1: item \"%2\" cut (needs %3 wide, has %4)")
                                  .arg(describe(w), list->item(i)->text())
                                  .arg(needs)
                                  .arg(shownRect.width());
                    // One cut item is enough to report the list, the rest would only repeat it.
                    break;
                }
            }
        }
        if (composite(w))
            continue;
        // Only direct children are gathered, since they share one coordinate system. Children
        // named qt_ are Qt's own parts, and a splitter handle may reach over its neighbours on
        // purpose so that it is easier to grab.
        QList<QWidget*> children;
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && shown(c) && !c->objectName().startsWith(QLatin1String("qt_"))
                && !qobject_cast<QSplitterHandle*>(c))
                children << c;
        // Starting j after i takes each pair once and never compares a widget with itself.
        for (qsizetype i = 0; i < children.size(); ++i)
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                // Widgets that merely touch do not count. One at x 0 and 100 wide beside one at x
                // 100 share no column, but at x 99 they share one and are reported.
                const QRect both = children[i]->geometry().intersected(children[j]->geometry());
                if (both.width() > 0 && both.height() > 0)
                    faults << QStringLiteral("%1 and %2 overlap").arg(describe(children[i]), describe(children[j]));
            }
    }
    return faults;
}

/// With SD_LAYOUT_SHOTS naming a folder, a picture of `w` goes there (to
/// look at the screens as the check saw them).
void keepPicture(QWidget* w, const QString& name)
{
    // Without the variable nothing is written. The folder has to exist already, as save does not
    // create it, and a picture of the same name is replaced.
    const QString folder = qEnvironmentVariable("SD_LAYOUT_SHOTS");
    if (!folder.isEmpty())
        w->grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
}

/// A window's faults, its place on the screen included.
QStringList windowFaults(QWidget* window)
{
    // The picture is taken before the checks, under the window's object name.
    keepPicture(window, window->objectName());
    QStringList faults = layoutFaults(window);
    // The available area leaves out task bars and docks, and the frame below includes the title
    // bar and borders, so the sizes are compared as the user meets them.
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (frame.width() > area.width() || frame.height() > area.height())
        faults << QStringLiteral("window %1×%2 is larger than the screen %3×%4")
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(area.width())
                      .arg(area.height());
    return faults;
}

// Layouts and repaints arrive as posted events, and handling one may post the next, so a single
// pass could leave sizes unfinished. Call this after every show or docking and before anything is
// measured.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(1);
    }
}

// Puts each fault on an indented line of its own. The callers put the same break before the first
// one.
QString lines(const QStringList& faults)
{
    return faults.join(QStringLiteral("\n  "));
}

// ----------------------------------------------------------- printed layouts

QList<QStringList> orderLines(int n, bool longTexts)
{
    // Each row has eight texts, the count that contract() also uses for its filler rows. Long rows
    // differ by the number at the end of the first text, short rows are all alike.
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i) {
        if (longTexts)
            rows << QStringList { QStringLiteral("MAX3232ECDR-TR-LONG-PART-NUMBER-%1").arg(i),
                QStringLiteral("Texas Instruments Incorporated"), QStringLiteral("SOP8"), QStringLiteral("2024+2025"),
                QStringLiteral("12345.6789"), QStringLiteral("1000000"), QStringLiteral("12345678.9"),
                QStringLiteral("原装正品，含税含运费，三天内交货，请提前确认") };
        else
            rows << QStringList { QStringLiteral("LM358"), QStringLiteral("TI"), QStringLiteral("SOP8"),
                QStringLiteral("2025"), QStringLiteral("1.2"), QStringLiteral("100"), QStringLiteral("120"),
                QStringLiteral("现货") };
    }
    return rows;
}

// One set of texts for all three printed layouts. `name` appears in the fault line, an empty `eng`
// stands for a company without an English name, and `longTexts` also makes the builders below
// choose more rows, longer notes and larger amounts.
struct Texts {
    const char* name;
    QString company;
    QString eng;
    QString address;
    QString tel;
    QString fax;
    QString customer;
    bool longTexts;
};

// The order matters: previews() takes the second and the last of these cases, so a new case
// belongs between them.
QList<Texts> textCases()
{
    const QString longName = QStringLiteral("深圳市摩尔特电子科技有限公司华强北第一分公司");
    const QString longEng
        = QStringLiteral("Shenzhen Molte Electronics Technology Company Limited, Huaqiang North Branch");
    return {
        { "short", QStringLiteral("摩尔电子"), QString(), QStringLiteral("深圳"), QStringLiteral("0755-1"),
            QStringLiteral("0755-2"), QStringLiteral("华强"), false },
        { "English name", QStringLiteral("深圳摩尔电子有限公司"), QStringLiteral("Molte Electronics Co., Ltd."),
            QStringLiteral("深圳市福田区华强北路1号"), QStringLiteral("0755-1234"), QStringLiteral("0755-5678"),
            QStringLiteral("华强电子"), false },
        { "English name and two-line address", QStringLiteral("深圳摩尔电子有限公司"),
            QStringLiteral("Molte Electronics Co., Ltd."), QStringLiteral("深圳市福田区  华强北路1号赛格广场3楼"),
            QStringLiteral("0755-1234"), QStringLiteral("0755-5678"), QStringLiteral("华强电子"), false },
        { "empty telephone and fax", QStringLiteral("深圳摩尔电子有限公司"), QString(),
            QStringLiteral("深圳市福田区华强北路1号"), QString(), QString(), QStringLiteral("华强电子"), false },
        { "long texts", longName, longEng,
            QStringLiteral("深圳市福田区华强北街道华强北路1号赛格广场三十三楼3301室至3310室  "
                           "及华强电子世界一期二楼A区168号柜台"),
            QStringLiteral("0755-12345678, 0755-87654321, 13800138000"), QStringLiteral("0755-12345679, 0755-87654329"),
            QStringLiteral("Guangzhou Tianhe Huaqiang Electronic Components Trading Company Limited"), true },
    };
}

/// The own company's and the customer's texts, as every layout has them.
template <typename Values> Values parties(const Texts& t)
{
    // Fills the fields that the three value types have in common, with `tel` and `phone` both
    // taken from the one telephone text. Whatever only one layout has is set by its own builder.
    Values v;
    v.companyName = t.company;
    v.address = t.address;
    v.tel = t.tel;
    v.fax = t.fax;
    v.customer = t.customer;
    v.phone = t.tel;
    return v;
}

report::Report sellSheet(const Texts& t)
{
    auto v = parties<SellSheetValues>(t);
    v.engName = t.eng;
    v.web = t.longTexts ? QStringLiteral("https://www.molte-electronics-shenzhen.example.cn/products/index.html")
                        : QStringLiteral("www.example.cn");
    v.orderCode = t.longTexts ? QStringLiteral("XS202612180001-ABCDEFGHIJ") : QStringLiteral("XS20261218001");
    v.date = QStringLiteral("2026-12-18");
    v.issuer = QStringLiteral("张三");
    v.linkman = t.longTexts ? QStringLiteral("欧阳先生（采购部经理）") : QStringLiteral("李四");
    v.customerAddress = t.address;
    // The long list puts a note of several lines before one that is only a number, so that the
    // following notes have to move down.
    v.memo = t.longTexts
        ? QStringList { QStringLiteral("1、货物请当面点清，签收后本公司不再负责数量短缺，如有质量问题请于七日内"
                                       "凭本单联系本公司业务员办理退换货手续，逾期恕不受理。"),
              QStringLiteral("2、"), QStringLiteral("3、三"), QStringLiteral("4、四") }
        : QStringList { QStringLiteral("1、"), QStringLiteral("2、") };
    // Four repeats make a footer too long for a short line.
    v.footer = t.longTexts ? QString(QStringLiteral("本单据一式三联：白联存根，红联客户，黄联财务。")).repeated(4)
                           : QStringLiteral("谢谢惠顾");
    // The amount is given on its own and not summed from the rows: two short rows of 120 stand
    // beside a total of 720.
    v.total = t.longTexts ? 123456789.12 : 720;
    return buildSellSheet(orderLines(t.longTexts ? 6 : 2, t.longTexts), v);
}

report::Report contract(const Texts& t)
{
    auto v = parties<SellContractValues>(t);
    v.engName = t.eng;
    v.orderCode = QStringLiteral("XS20261218001");
    v.orderDate = QStringLiteral("2026-12-18");
    v.signDate = QStringLiteral("2026-12-18");
    v.customerAddress = t.address;
    v.linkman = QStringLiteral("李四");
    v.customerFax = t.fax;
    // The long text is thirty clauses, each ending in a line break, against two in the short one.
    v.contract = t.longTexts ? QString(QStringLiteral("一、质量要求：原厂原装正品，假一罚十。\r\n")).repeated(30)
                             : QStringLiteral("一、质量要求：原装正品。\r\n二、交货期：三天。");
    v.total = t.longTexts ? 123456789.12 : 720;
    QList<QStringList> rows = orderLines(t.longTexts ? 6 : 2, t.longTexts);
    // Fills up to six rows with single spaces: the two short rows get four more, while the long
    // case already has six and gets none.
    while (rows.size() < 6)
        rows << QStringList(8, QStringLiteral(" "));
    return buildSellContract(rows, v);
}

report::Report statement(const Texts& t)
{
    auto v = parties<StatementValues>(t);
    v.customerFax = t.fax;
    v.linkman = QStringLiteral("李四");
    v.date = QStringLiteral("2026-12-18");
    v.needPay = t.longTexts ? 123456789.12 : 720;
    v.payed = t.longTexts ? 23456789.5 : 120;
    QList<QStringList> rows;
    // The day runs from 01 to 28 and starts again, padded to two digits: i = 0 gives 01, i = 27
    // gives 28 and i = 28 gives 01. Forty rows therefore stay within valid dates.
    for (int i = 0; i < (t.longTexts ? 40 : 3); ++i)
        rows << QStringList { QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
            t.longTexts ? QStringLiteral("XS202612180001-ABCDEFGHIJ") : QStringLiteral("XS20261218001"),
            QStringLiteral("12345678.9"), QStringLiteral("12345678.9"), QStringLiteral("1234567.8"),
            QStringLiteral("11111111.1"),
            t.longTexts ? QStringLiteral("月结，已开增值税专用发票，待对方财务确认后付款") : QStringLiteral("月结") };
    return buildStatement(rows, v);
}

} // namespace

// The test functions run in the order they are declared and share one database, one signed-in user
// and one main window from initTestCase. Screens come from the registry, so one function may meet
// a screen that an earlier one has already shown.
class TestScreenLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Declared after m_db, so it would also be destroyed before it, since it works on that
    // database.
    std::unique_ptr<TDataModule1> m_module;
    // Owned here as a plain pointer and deleted in cleanupTestCase.
    TMainForm* m_main = nullptr;

private slots:
    void initTestCase()
    {
        // Comes before any widget exists, because every measurement below depends on the fonts the
        // widgets are built with.
        installFontSubstitutes();
        m_db = std::make_unique<TestDb>(DbBackend::SQLite);
        REQUIRE_DB(*m_db);
        m_module = m_db->connect();
        platform::setProgramFolder(m_db->folder());
        // The tables must be at their current state before the main window and the screens are
        // built on them. A failed upgrade ends the setup here.
        QVERIFY(RunSchemaUpgrade(*DataModule1->DBOperate->GetConn(), QStringLiteral("admin")).completed);
        // The user is signed in before the main window is created, so the window is built with a
        // user in place.
        signInUser(1, 1, {}, {});
        CurUserName = QStringLiteral("admin");
        m_main = new TMainForm;
        // Without this the loops over screens::names() would have none of these screens to visit.
        RegisterProgramScreens();
        // Tells in the log which screen size a run was made on, as the same fault may appear on
        // only one of them.
        qInfo().noquote() << "screen" << QGuiApplication::primaryScreen()->availableGeometry();
    }

    void cleanupTestCase()
    {
        // Takes down in reverse order: windows first, then the data module they work with, then
        // the database and the program folder. When setup stopped before the main window was made,
        // the pointer is null and delete does nothing.
        delete m_main;
        screens::destroyAll();
        m_module.reset();
        m_db.reset();
        platform::setProgramFolder({});
    }

    // The main window, maximised as after a login, and each tab screen
    // docked in it.
    void mainWindowAndTabs()
    {
        ScriptedAnswerer boxes;
        ModalScript modal;
        // Runs the screen rules for the main window before it becomes visible, so they are in
        // effect when its sizes are measured.
        ScreenRules::FormShow(m_main);
        m_main->show();
        settle();
        QStringList faults = windowFaults(m_main);
        for (const QString& name : screens::names()) {
            if (kPrintLayouts.contains(name) || kBrowserScreens.contains(name))
                continue;
            QWidget* screen = screens::instance(name);
            // Dialogs and noticeform are measured in dialogs() instead, as windows of their own.
            if (!screen || qobject_cast<QDialog*>(screen) || !ScreenRules::isScreen(screen)
                || name == QLatin1String("noticeform"))
                continue;
            // A screen has to be docked and settled first, as layoutFaults passes over widgets
            // that are not visible. The picture shows the whole main window, but only the screen
            // is checked, since the window was checked above.
            m_main->DockFormAsTab(screen);
            settle();
            keepPicture(m_main, name);
            for (const QString& fault : layoutFaults(screen))
                faults << name + QStringLiteral(": ") + fault;
        }
        // Faults are collected and reported together, so one run lists every screen that needs
        // attention and not just the first.
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + lines(faults)));
    }

    // The inquiry tab's filter rows keep each field by its caption: no wide
    // gap inside a row, whatever the other row holds.
    void inquiryFilterRows()
    {
        ScriptedAnswerer boxes;
        ModalScript modal;
        QWidget* tab = screens::instance(QStringLiteral("QuotePriceQryForm"));
        m_main->show();
        m_main->DockFormAsTab(tab);
        settle();
        for (const char* row : { "filterRow1", "filterRow2" }) {
            auto* layout = tab->findChild<QLayout*>(QLatin1String(row));
            QVERIFY(layout);
            QList<QRect> places;
            // Spacers have no widget and hidden fields take no place, so neighbours here are the
            // widgets the user sees next to each other.
            for (int i = 0; i < layout->count(); ++i)
                if (QWidget* w = layout->itemAt(i)->widget(); w && w->isVisible())
                    places << w->geometry();
            // A row with few or no visible fields would pass the gap check without proving
            // anything.
            QVERIFY(places.size() > 3);
            for (qsizetype i = 1; i < places.size(); ++i)
                QVERIFY2(places[i].left() - places[i - 1].right() <= 16,
                    qPrintable(QStringLiteral("%1: gap of %2 before item %3")
                                   .arg(QLatin1String(row))
                                   .arg(places[i].left() - places[i - 1].right())
                                   .arg(i)));
        }
    }

    // The login box holds its two fields and its buttons without an empty
    // band between them.
    void loginBoxIsCompact()
    {
        // Uses the program's login box when there is one, and otherwise makes one for this test.
        auto* login = LoginForm ? LoginForm : new TLoginForm;
        login->prepare({ QStringLiteral("admin") });
        login->show();
        settle();
        const QWidget* password = login->passwordEdit();
        const auto* button = login->findChild<QPushButton*>(QStringLiteral("btnlogin"));
        // Both positions are relative to the parent, so this comparison and the next hold as long
        // as field and button lie directly in the login box.
        QVERIFY(button->geometry().top() - password->geometry().bottom() <= 16);
        QVERIFY(login->height() - button->geometry().bottom() <= 16);
        // Hidden again so that it does not stay open over the windows of the following tests.
        login->hide();
    }

    // Each dialog and window of its own at the size it first shows in.
    void dialogs()
    {
        ScriptedAnswerer boxes;
        ModalScript modal;
        QStringList faults;
        QList<QWidget*> windows;
        for (const QString& name : screens::names()) {
            if (kPrintLayouts.contains(name) || kBrowserScreens.contains(name))
                continue;
            QWidget* screen = screens::instance(name);
            // The counterpart of the choice in mainWindowAndTabs. noticeform is taken by name,
            // whatever its class.
            if (screen && (qobject_cast<QDialog*>(screen) || name == QLatin1String("noticeform")))
                windows << screen;
        }
        auto* login = LoginForm ? LoginForm : new TLoginForm;
        login->prepare({ QStringLiteral("admin"), QStringLiteral("张三") });
        windows << login;
        auto* connection = new TfrmConset;
        // The reason is set before the window is shown, so its text is part of what is measured.
        connection->setReason(TfrmConset::failureInWords(QStringLiteral("could not connect to server")));
        windows << connection;
        for (QWidget* window : std::as_const(windows)) {
            // show returns at once, where exec would wait for the user. Each window is hidden
            // again before the next one opens.
            window->show();
            settle();
            for (const QString& fault : windowFaults(window))
                faults << window->objectName() + QStringLiteral(": ") + fault;
            window->hide();
        }
        // Must come before the check below, because a failing QVERIFY2 leaves the function at
        // once.
        delete connection;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + lines(faults)));
    }

    // Every printed layout with short and long texts: no item printed over
    // another or cut, and nothing beyond the paper.
    void printedLayouts()
    {
        QStringList faults;
        for (const Texts& t : textCases()) {
            // Pairs each report with a name for the fault line. Five text cases with three layouts
            // make fifteen reports.
            const struct {
                const char* layout;
                report::Report report;
            } reports[]
                = { { "sales sheet", sellSheet(t) }, { "contract", contract(t) }, { "statement", statement(t) } };
            // The check works on the items that report::layout places, so no window is opened and
            // no printer is needed.
            for (const auto& r : reports)
                for (const QString& fault : report::clashes(r.report, report::layout(r.report)))
                    faults << QStringLiteral("%1, %2: %3").arg(QLatin1String(r.layout), QLatin1String(t.name), fault);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + lines(faults)));
    }

    // The preview opens over most of the screen, the page fitted, and its
    // own controls laid out whole.
    void previews()
    {
        // A deliberately small parent: a preview that took its size from the window it belongs to
        // would fail the check of its size below.
        QWidget small;
        small.resize(771, 109);
        small.show();
        QList<report::Report> reports;
        // Gives six reports, numbered 0 to 5 in the picture names: sales sheet, contract and
        // statement with the English name, then the same three with long texts.
        for (const Texts& t : { textCases().at(1), textCases().last() })
            reports << sellSheet(t) << contract(t) << statement(t);
        QStringList faults;
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const report::Report& r = reports[i];
            // Declared before the dialog, so it is destroyed after it and outlives the preview
            // that draws on it.
            QPrinter printer(QPrinter::HighResolution);
            const auto dialog = report::previewDialog(r, printer, QStringLiteral("预览"), &small);
            dialog->show();
            settle();
            const QRect area = dialog->screen()->availableGeometry();
            // At least eight tenths each way: an available area 1600 wide asks for 1280.
            // Multiplying before dividing keeps the whole-number result exact to the pixel.
            if (dialog->width() < area.width() * 8 / 10 || dialog->height() < area.height() * 8 / 10)
                faults << QStringLiteral("preview opens at %1×%2 on a screen of %3×%4")
                              .arg(dialog->width())
                              .arg(dialog->height())
                              .arg(area.width())
                              .arg(area.height());
            // A dialog without a preview widget is reported in the same way as one whose page is
            // not fitted.
            auto* view = dialog->findChild<QPrintPreviewWidget*>();
            if (!view || view->zoomMode() != QPrintPreviewWidget::FitInView)
                faults << QStringLiteral("preview page not fitted");
            faults += windowFaults(dialog.get());
            // windowFaults names its picture after the dialog's object name, so this second one
            // carries the report's number to keep the six apart.
            keepPicture(dialog.get(), QStringLiteral("ReportPreview%1").arg(i));
            dialog->hide();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + lines(faults)));
    }
};

QTEST_MAIN(TestScreenLayout)
#include "tst_screenlayout.moc"
