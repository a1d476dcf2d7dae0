/*
 * Paints the panel either as a filled frame with its caption or, in transparent mode, as a picture
 * of what lies beneath it. For the picture, paintEvent() has paintParentBackground() draw the
 * parent and the lower siblings into a pixmap and shows that alone, without caption or frame.
 * Enter and leave run the panel's callback first, then go on to the fparent widget as new events.
 */
#include "mycontainer.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPixmap>

Tvelcontainer::Tvelcontainer(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
}

void Tvelcontainer::setcaption(const QString& v)
{
    m_caption = v;
    update();
}

void Tvelcontainer::settransparent(bool v)
{
    if (v == Ftransparent)
        return;
    Ftransparent = v;
    update();
}

void Tvelcontainer::setalpha(quint8 v)
{
    // Only top-level windows can be made translucent; the panel is a child,
    // so the value is kept and the panel stays opaque.
    Falphavalue = v;
}

void Tvelcontainer::paintParentBackground(QPainter& p)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QRect mine = geometry();
    // The parent's own background and painting, without its child widgets.
    parent->render(&p, QPoint(0, 0), QRegion(mine), QWidget::DrawWindowBackground);
    // Then the siblings below this panel (earlier children stack lower).
    for (QObject* o : parent->children()) {
        // Siblings from here on lie above; stopping also keeps the panel from rendering itself
        // inside its own paint event.
        if (o == this)
            break;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isVisible() || w->isWindow() || !w->geometry().intersects(mine))
            continue;
        const QRect overlap = w->geometry().intersected(mine);
        // A panel at (20, 10) and a 40 by 30 sibling at (50, 0) overlap from (50, 10): the
        // sibling's part from (0, 10) is drawn at (30, 0).
        w->render(&p, overlap.topLeft() - mine.topLeft(), QRegion(overlap.translated(-w->pos())),
            QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

void Tvelcontainer::paintEvent(QPaintEvent* e)
{
    if (!Ftransparent) {
        QPainter p(this);
        p.fillRect(rect(), palette().color(backgroundRole()));
        if (!m_caption.isEmpty())
            p.drawText(contentsRect(), Qt::AlignCenter, m_caption);
        // Ended here because QFrame::paintEvent() opens its own painter on the same widget.
        p.end();
        QFrame::paintEvent(e);
        return;
    }
    QPixmap picture(size());
    picture.fill(palette().color(backgroundRole()));
    {
        QPainter bp(&picture);
        paintParentBackground(bp);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, picture);
}

void Tvelcontainer::enterEvent(QEnterEvent* e)
{
    QFrame::enterEvent(e);
    if (mouseenter)
        mouseenter(this);
    if (m_fparent) {
        // Carries (0, 0) for all positions, not the pointer's place.
        QEnterEvent ev(QPointF {}, QPointF {}, QPointF {});
        QApplication::sendEvent(m_fparent, &ev);
    }
}

void Tvelcontainer::leaveEvent(QEvent* e)
{
    QFrame::leaveEvent(e);
    if (mouseleave)
        mouseleave(this);
    if (m_fparent) {
        QEvent ev(QEvent::Leave);
        QApplication::sendEvent(m_fparent, &ev);
    }
}
