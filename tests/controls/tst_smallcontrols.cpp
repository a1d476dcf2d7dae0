// The flat outline button and the translucent panel.
#include "controls/UnAlphaUnit.h"
#include "controls/but.h"
#include "controls/mycontainer.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

// Drives the two controls as real widgets and judges them by state, geometry, callbacks and
// rendered pixels. The button tests look at its parts through body(), hoverFrame() and
// captionLabel(), so a setter counts as working once the part has changed. Tests that depend on
// layout, events or painting show the window and wait for its exposure first. Every test builds
// its own widgets, so they share no state.
class TestSmallControls : public QObject
{
    Q_OBJECT
private slots:
    void buttonDefaults();
    void buttonCentresCaption();
    void buttonHoverAndClicks();
    void buttonDisabledGreysCaption();
    void buttonCaptionFontIsInstalled();
    void panelShowsWhatLiesBehind();
};

void TestSmallControls::buttonDefaults()
{
    Tlindelbutton b;
    QCOMPARE(b.size(), QSize(66, 23));
    QCOMPARE(b.Caption(), QStringLiteral("TOVEBUTTON"));
    QCOMPARE(b.color(), QColor(255, 255, 255));
    QCOMPARE(b.fontColor(), QColor(0, 0, 0));
    QCOMPARE(b.bordercolor(), QColor(0x6D, 0x8D, 0xA2));
    QCOMPARE(b.linecolor(), QColor(0xF2, 0xAA, 0x53));
    QCOMPARE(b.body()->penColor(), b.bordercolor());
    QCOMPARE(b.hoverFrame()->penWidth(), 2);
    b.setlinecolor(Qt::red);
    QCOMPARE(b.hoverFrame()->penColor(), QColor(Qt::red));
    b.setfontColor(Qt::blue);
    QCOMPARE(b.captionLabel()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    TUnalpahButton plain(QStringLiteral("预览"));
    QCOMPARE(plain.text(), QStringLiteral("预览"));
}

void TestSmallControls::buttonCentresCaption()
{
    Tlindelbutton b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    b.setCaption(QStringLiteral("▲"));
    // Qt delays the resize event of a hidden widget until it is shown, so the button is on screen
    // before this call and its parts have been laid out when they are read.
    b.resize(18, 28);
    QLabel* l = b.captionLabel();
    QCOMPARE(l->text(), QStringLiteral("▲"));
    // Both halves are rounded down separately. For a label 7 wide this gives 9 - 3 = 6, while (18
    // - 7) / 2 would give 5, so keep the formula in this form.
    QCOMPARE(l->x(), 18 / 2 - l->width() / 2);
    QCOMPARE(l->y(), 28 / 2 - l->height() / 2);
    // The hover frame lies one pixel inside the button on each side: 18 - 2 = 16 wide, 28 - 2 = 26
    // high.
    QCOMPARE(b.hoverFrame()->geometry(), QRect(1, 1, 16, 26));
    QCOMPARE(b.body()->geometry(), QRect(0, 0, 18, 28));
}

void TestSmallControls::buttonHoverAndClicks()
{
    QWidget host;
    host.resize(200, 100);
    auto* b = new Tlindelbutton(&host);
    b->move(10, 10);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QStringList events;
    b->onmouseenter = [&](QObject* s) { events << QStringLiteral("enter:%1").arg(s == b); };
    b->onmouseleave = [&](QObject* s) { events << QStringLiteral("leave:%1").arg(s == b); };
    b->OnClick = [&](QObject* s) { events << QStringLiteral("click:%1").arg(s == b); };
    // The sender of a mouse-down is the caption label here, whereas enter, leave and click pass
    // the button itself, which arg() prints as 1.
    b->OnMouseDown = [&](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        events << QStringLiteral("down:%1").arg(s == b->captionLabel() ? "caption" : "other");
    };
    QVERIFY(!b->hoverFrame()->isVisible());
    // Enter and leave are sent by hand so the result does not depend on the real pointer. (5, 5)
    // in the button is (15, 15) in the host, since the button sits at (10, 10).
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QApplication::sendEvent(b, &enter);
    QVERIFY(b->hoverFrame()->isVisible());
    QTest::mouseClick(b->captionLabel(), Qt::LeftButton);
    QTest::mouseClick(b->hoverFrame(), Qt::LeftButton, {}, QPoint(1, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    QVERIFY(!b->hoverFrame()->isVisible());
    // The click on the hover frame adds a click but no mouse-down. The outer brackets keep the
    // macro from splitting the list at its commas.
    QCOMPARE(events, (QStringList { "enter:1", "down:caption", "click:1", "click:1", "leave:1" }));
}

namespace
{
/// The darkest grey level of the caption's pixels.
int darkestCaptionPixel(Tlindelbutton& b)
{
    const QImage img = b.grab().toImage();
    // Clipped to the image so that pixel() gets valid coordinates; with no overlap the loops do
    // not run and 255 comes back.
    const QRect caption = b.captionLabel()->geometry() & img.rect();
    int darkest = 255;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            darkest = std::min(darkest, qGray(img.pixel(x, y)));
    return darkest;
}
} // namespace

void TestSmallControls::buttonDisabledGreysCaption()
{
    Tlindelbutton b;
    b.setCaption(QStringLiteral("库存查询"));
    b.resize(120, 30);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(darkestCaptionPixel(b) < 60); // black caption
    b.setEnabled(false);
    QVERIFY(!b.captionLabel()->isEnabled());
    // Drawn in grey, not in the caption colour.
    QVERIFY2(darkestCaptionPixel(b) > 90, qPrintable(QString::number(darkestCaptionPixel(b))));
    b.setfontColor(Qt::blue); // a new colour keeps the disabled grey
    // Qt's qGray(0, 0, 255) is 255 * 5 / 32 = 39, so a caption drawn in blue would fail this
    // limit.
    QVERIFY(darkestCaptionPixel(b) > 90);
    b.setEnabled(true);
    QVERIFY(b.captionLabel()->isEnabled());
    QCOMPARE(b.captionLabel()->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::blue));
}

void TestSmallControls::buttonCaptionFontIsInstalled()
{
    const QStringList families = QFontDatabase::families();
    if (!families.contains(QStringLiteral("Noto Serif CJK SC"))
        && !families.contains(QStringLiteral("Noto Sans CJK SC")))
        QSKIP("no CJK font installed (fonts-noto-cjk)");
    Tlindelbutton b;
    // The caption keeps the font name it was laid out with; it resolves to
    // the installed CJK font.
    QCOMPARE(b.captionLabel()->font().family(), QStringLiteral("宋体"));
    // family() returns the requested name; QFontInfo tells which font was matched.
    QVERIFY2(QFontInfo(b.captionLabel()->font()).family().contains(QStringLiteral("CJK")),
        qPrintable(QFontInfo(b.captionLabel()->font()).family()));
    const QStringList substitutes = QFont::substitutes(QStringLiteral("宋体"));
    QVERIFY(substitutes.contains(QStringLiteral("Noto Serif CJK SC"), Qt::CaseInsensitive)
        || substitutes.contains(QStringLiteral("Noto Sans CJK SC"), Qt::CaseInsensitive));
}

void TestSmallControls::panelShowsWhatLiesBehind()
{
    QWidget host;
    host.resize(120, 120);
    auto* picture = new QLabel(&host);
    QPixmap red(120, 120);
    red.fill(Qt::red);
    picture->setPixmap(red);
    picture->setGeometry(0, 0, 120, 120);
    auto* panel = new Tvelcontainer(&host);
    panel->setGeometry(20, 20, 60, 40);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(panel->alpha(), quint8(0));
    QVERIFY(!panel->transparent());

    const QImage opaque = panel->grab().toImage();
    QCOMPARE(QColor(opaque.pixel(30, 20)), QColor(Qt::white));

    panel->setalpha(128); // the look stays the same
    QCOMPARE(panel->grab().toImage(), opaque);

    panel->settransparent(true);
    const QImage through = panel->grab().toImage();
    // grab() renders the panel without its siblings, so the red has to come from the panel's own
    // painting. Neither the white window colour nor the alpha of 128 may tint it.
    QCOMPARE(QColor(through.pixel(30, 20)), QColor(Qt::red));
    QCOMPARE(QColor(through.pixel(1, 1)), QColor(Qt::red));
}

QTEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
