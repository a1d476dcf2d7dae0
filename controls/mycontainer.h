#pragma once
// Tvelcontainer: a panel that can show its parent's background (and the
// sibling controls behind it) through itself. Its alpha value is kept for the
// window manager, but a panel is a child window and always draws opaque.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>

class Tvelcontainer : public QFrame
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit Tvelcontainer(QWidget* parent = nullptr);

    [[nodiscard]] QString caption() const { return m_caption; }
    void setcaption(const QString& v);
    [[nodiscard]] bool transparent() const { return Ftransparent; }
    void settransparent(bool v);
    [[nodiscard]] quint8 alpha() const { return Falphavalue; }
    void setalpha(quint8 v);
    // A control that also receives the panel's mouse enter and leave.
    [[nodiscard]] QWidget* fparent() const { return m_fparent.data(); }
    void setfparent(QWidget* w) { m_fparent = w; }

    TNotifyEvent mouseenter;
    TNotifyEvent mouseleave;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void paintParentBackground(QPainter& p);

    QString m_caption;
    QPointer<QWidget> m_fparent;
    bool Ftransparent = false;
    quint8 Falphavalue = 0;
};
