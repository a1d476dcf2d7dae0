/*
 * Assembles a button from three stacked child widgets and turns their mouse input into the
 * button's callbacks. Caption, size and position changes all pass through centre(), which places
 * the children again; colour setters store the value and hand it to the palette or shape that
 * shows it. The children cover the button, so its event filter takes their press, release,
 * double-click and move, while enter and leave reach the button itself and switch the hover frame.
 */
#include "but.h"

#include "ExcelGrid.h"
#include "FontSubstitutes.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TLindelShape::TLindelShape(QWidget* parent)
    : QWidget(parent)
{
}

void TLindelShape::setPenColor(const QColor& c)
{
    m_pen = c;
    update();
}

void TLindelShape::setPenWidth(int w)
{
    m_penWidth = w;
    update();
}

void TLindelShape::setBrushColor(const QColor& c)
{
    m_brush = c;
    update();
}

void TLindelShape::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

void TLindelShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The pen lies inside the shape's bounds, as a shape control draws it.
    const int half = m_penWidth / 2;
    // The rectangle is shrunk so that the whole stroke lands within the widget. With pen 1 a 66 by
    // 23 shape draws a 65 by 22 rectangle at (0, 0); with pen 2 a 64 by 21 shape draws 62 by 19 at
    // (1, 1).
    const QRect r = rect().adjusted(
        half, half, -half - 1 + (m_penWidth % 2 == 0 ? 1 : 0), -half - 1 + (m_penWidth % 2 == 0 ? 1 : 0));
    p.setPen(QPen(m_pen, m_penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(m_filled ? QBrush(m_brush) : Qt::NoBrush);
    p.drawRect(r);
}

Tlindelbutton::Tlindelbutton(QWidget* parent)
    : QFrame(parent)
    , fcolor(bgrColor(0xFFFFFF))
    , flabelcolor(bgrColor(0))
    , fbordercolor(bgrColor(0xA28D6D))
    , fbcolor(bgrColor(0x53AAF2))
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fcolor);
    setPalette(pal);

    // Created in this order so the caption lies on top.
    fshape = new TLindelShape(this);
    fshape->setPenColor(fbordercolor);
    fshape->setBrushColor(Qt::white);
    fbshape = new TLindelShape(this);
    fbshape->setPenColor(fbcolor);
    fbshape->setPenWidth(2);
    fbshape->setFilled(false);
    fbshape->hide();
    flabel = new QLabel(fcaption, this);
    flabel->setAttribute(Qt::WA_TranslucentBackground);
    flabel->setAutoFillBackground(false);
    installFontSubstitutes();
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    flabel->setFont(f);
    applyCaptionColour();
    for (QWidget* w : { static_cast<QWidget*>(fshape), static_cast<QWidget*>(fbshape), static_cast<QWidget*>(flabel) })
        w->installEventFilter(this);
    resize(66, 23);
    // Qt holds back the resize event of a widget not yet shown, so the children are placed here
    // directly.
    centre();
}

void Tlindelbutton::centre()
{
    fshape->setGeometry(0, 0, width(), height());
    // Sized to the text first, since the centring below uses the label's size; a label wider than
    // the button gets a negative x and is cut at both ends.
    flabel->adjustSize();
    flabel->move(width() / 2 - flabel->width() / 2, height() / 2 - flabel->height() / 2);
    fbshape->setGeometry(1, 1, width() - 2, height() - 2);
}

void Tlindelbutton::setCaption(const QString& v)
{
    fcaption = v;
    flabel->setText(v);
    centre();
}

void Tlindelbutton::setcolor(const QColor& v)
{
    fcolor = v;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, v);
    setPalette(pal);
}

void Tlindelbutton::setfontColor(const QColor& v)
{
    flabelcolor = v;
    applyCaptionColour();
}

void Tlindelbutton::applyCaptionColour()
{
    // The caption colour while enabled; a disabled button greys its caption
    // in the desktop's grey text colour, whatever its own colour is.
    QPalette lp = flabel->palette();
    lp.setColor(QPalette::Active, QPalette::WindowText, flabelcolor);
    lp.setColor(QPalette::Inactive, QPalette::WindowText, flabelcolor);
    lp.setColor(QPalette::Disabled, QPalette::WindowText, bgrColor(0x808080));
    flabel->setPalette(lp);
}

void Tlindelbutton::setbordercolor(const QColor& v)
{
    fbordercolor = v;
    fshape->setPenColor(v);
}

void Tlindelbutton::setlinecolor(const QColor& v)
{
    fbcolor = v;
    fbshape->setPenColor(v);
}

void Tlindelbutton::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    centre();
}

void Tlindelbutton::moveEvent(QMoveEvent* e)
{
    QFrame::moveEvent(e);
    centre();
}

void Tlindelbutton::enterEvent(QEnterEvent* e)
{
    QFrame::enterEvent(e);
    fbshape->show();
    if (onmouseenter)
        onmouseenter(this);
}

void Tlindelbutton::leaveEvent(QEvent* e)
{
    QFrame::leaveEvent(e);
    fbshape->hide();
    if (onmouseleave)
        onmouseleave(this);
}

void Tlindelbutton::changeEvent(QEvent* e)
{
    QFrame::changeEvent(e);
    // An explicit setEnabled(false) on the label outlasts the parent's re-enabling, so the call
    // with true is needed to bring the caption colour back.
    if (e->type() == QEvent::EnabledChange)
        flabel->setEnabled(isEnabled());
}

// Mouse handlers get the child as Sender and coordinates relative to it, while OnClick and
// ondbclick get the button. The hover frame counts for clicks but reports no press, release or
// move.
bool Tlindelbutton::eventFilter(QObject* watched, QEvent* e)
{
    const bool frame = watched == fbshape;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        m_pressedOn = watched;
        if (!frame && OnMouseDown)
            OnMouseDown(watched, m->button(), m->modifiers(), m->position().toPoint().x(), m->position().toPoint().y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!frame && OnMouseUp)
            OnMouseUp(watched, m->button(), m->modifiers(), m->position().toPoint().x(), m->position().toPoint().y());
        auto* w = static_cast<QWidget*>(watched);
        const bool inside = w->rect().contains(m->position().toPoint());
        // Qt delivers the release to the pressed child even when the pointer has left it, hence
        // the test on its rectangle: dragging off before letting go cancels the click.
        const bool click = m_pressedOn == watched && inside && m->button() == Qt::LeftButton;
        m_pressedOn = nullptr;
        if (click && OnClick)
            OnClick(this);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Qt sends press, release, double-click, release. m_pressedOn is not set here, so the last
        // release makes no second OnClick.
        if (ondbclick)
            ondbclick(this);
        return true;
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        // button() is NoButton in move events, even while a button is held.
        if (!frame && OnMouseMove)
            OnMouseMove(watched, m->button(), m->modifiers(), m->position().toPoint().x(), m->position().toPoint().y());
        return true;
    }
    default:
        return QFrame::eventFilter(watched, e);
    }
}
