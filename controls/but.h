/*
 * Declares a rectangle widget and a button composed of a body, a hover frame and a caption label.
 * Colour getters return the button's own copies, so a colour changed directly on body(),
 * hoverFrame() or captionLabel() does not show up in them. Handlers are public std::function
 * members open to assignment; an empty one is skipped.
 */
#pragma once
// Tlindelbutton: a flat button drawn as a white rectangle with a thin
// coloured outline and a centred caption; while the mouse is over it a second,
// thicker frame shows in the line colour.

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>

class QLabel;

// A plain rectangle with an outline (the button's body and hover frame).
class TLindelShape : public QWidget
{
    Q_OBJECT
public:
    explicit TLindelShape(QWidget* parent);
    void setPenColor(const QColor& c);
    void setPenWidth(int w);
    void setBrushColor(const QColor& c);
    void setFilled(bool filled);
    [[nodiscard]] QColor penColor() const { return m_pen; }
    [[nodiscard]] int penWidth() const { return m_penWidth; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_pen = Qt::black;
    // Used only while m_filled is set; otherwise the interior is left unpainted and what lies
    // beneath shows.
    QColor m_brush = Qt::white;
    int m_penWidth = 1;
    bool m_filled = true;
};

class Tlindelbutton : public QFrame
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TMouseEvent
        = std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit Tlindelbutton(QWidget* parent = nullptr);

    [[nodiscard]] QString Caption() const { return fcaption; }
    void setCaption(const QString& v);
    [[nodiscard]] QColor color() const { return fcolor; }
    void setcolor(const QColor& v);
    [[nodiscard]] QColor fontColor() const { return flabelcolor; }
    void setfontColor(const QColor& v);
    [[nodiscard]] QColor bordercolor() const { return fbordercolor; }
    void setbordercolor(const QColor& v);
    [[nodiscard]] QColor linecolor() const { return fbcolor; }
    void setlinecolor(const QColor& v);

    [[nodiscard]] TLindelShape* body() const { return fshape; }
    [[nodiscard]] TLindelShape* hoverFrame() const { return fbshape; }
    [[nodiscard]] QLabel* captionLabel() const { return flabel; }

    TNotifyEvent onmouseenter;
    TNotifyEvent onmouseleave;
    // Left button only, pressed and released on the same child; OnMouseUp runs before it.
    TNotifyEvent OnClick;
    TNotifyEvent ondbclick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseEvent OnMouseMove;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void centre();
    void applyCaptionColour();

    // Qt children of the button, which deletes them; the constructor creates all three before
    // centre() first uses them.
    TLindelShape* fshape;
    TLindelShape* fbshape;
    QLabel* flabel;
    QString fcaption = QStringLiteral("TOVEBUTTON");
    QColor fcolor;
    QColor flabelcolor;
    QColor fbordercolor;
    QColor fbcolor;
    // Child that took the last press, null after a release; its address is compared, never
    // dereferenced.
    QObject* m_pressedOn = nullptr;
};
