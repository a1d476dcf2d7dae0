#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>

namespace platform
{
namespace
{
MessageBoxHandler& boxHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

ModalHandler& modalHandler()
{
    static ModalHandler handler;
    return handler;
}

QString& titleSlot()
{
    static QString title;
    return title;
}

/// A message box that centres itself on its owner once its size is settled
/// (a message box computes its size when it is shown).
class OwnedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            centreOnOwner(this);
    }
    // The box settles its size again once its text is laid out; it stays
    // centred (the user cannot resize it).
    void resizeEvent(QResizeEvent* event) override
    {
        QMessageBox::resizeEvent(event);
        if (isVisible())
            centreOnOwner(this);
    }
};

/// A window a box or dialog can stand over: shown, and a window of its own
/// kind (not a tool tip, a pop-up menu or a splash).
bool canOwn(const QWidget* w, const QWidget* window)
{
    if (!w || w == window || !w->isVisible() || w->isMinimized())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen;
}

/// The window that asked: the nearest shown window up the parent chain (a
/// control inside a hidden or undocked screen counts for the window that
/// holds it), else the modal window in front, else the active window.
QWidget* askingWindow(QWidget* window)
{
    for (QWidget* w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget()) {
        QWidget* top = w->window();
        if (canOwn(top, window))
            return top;
        w = top;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); canOwn(modal, window))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); canOwn(active, window))
        return active;
    return nullptr;
}

QMessageBox::Icon toQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    if (const auto& handler = boxHandler())
        return handler(MessageBoxRequest { caption, text, icon, buttons });
    const std::unique_ptr<QMessageBox> box = makeMessageBox(parent, caption, text, icon, buttons, defaultButton);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // A box without a shown owner belongs to the window in front, so that it
    // opens over it and stays above it.
    QWidget* owner = parent && parent->window()->isVisible() ? parent : nullptr;
    if (!owner) {
        owner = QApplication::activeModalWidget();
        if (!owner || !owner->isVisible())
            owner = QApplication::activeWindow();
        if (!owner)
            owner = parent;
    }
    auto box = std::make_unique<OwnedMessageBox>(toQtIcon(icon), caption, text, buttons, owner);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // A box only as wide as a two-word text cuts its caption in the title
    // bar: it is given room for a short sentence and for the caption beside
    // the title bar's buttons.
    const QFontMetrics body(box->font());
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int width = std::max(body.averageCharWidth() * 40, title.horizontalAdvance(caption) + 160);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
            grid->columnCount());
    return box;
}

void centreOnOwner(QWidget* window)
{
    if (!window)
        return;
    QWidget* owner = askingWindow(window);
    QScreen* screen = owner ? owner->screen() : window->screen();
    if (!screen)
        return;
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect available = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(owner ? owner->frameGeometry().center() : available.center());
    // Kept on the screen, title bar first.
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    window->move(frame.topLeft());
}

void setApplicationTitle(const QString& title)
{
    titleSlot() = title;
}

QString applicationTitle()
{
    return titleSlot().isEmpty() ? QApplication::applicationName() : titleSlot();
}

void showMessage(const QString& text, QWidget* parent)
{
    messageBox(parent, applicationTitle(), text);
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    boxHandler() = std::move(handler);
}

int showModal(QDialog* dialog)
{
    if (dialog)
        centreOnOwner(dialog);
    if (const auto& handler = modalHandler())
        return handler(dialog);
    return dialog->exec();
}

void setModalHandler(ModalHandler handler)
{
    modalHandler() = std::move(handler);
}

} // namespace platform
