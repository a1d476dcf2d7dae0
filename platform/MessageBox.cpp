#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>

namespace platform {
namespace {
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

QMessageBox::Icon toQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QMessageBox::StandardButton messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton)
{
    if (const auto& handler = boxHandler())
        return handler(MessageBoxRequest{caption, text, icon, buttons});
    QMessageBox box(toQtIcon(icon), caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void showMessage(const QString& text, QWidget* parent)
{
    messageBox(parent, QApplication::applicationDisplayName(), text);
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    boxHandler() = std::move(handler);
}

int showModal(QDialog* dialog)
{
    if (const auto& handler = modalHandler())
        return handler(dialog);
    return dialog->exec();
}

void setModalHandler(ModalHandler handler)
{
    modalHandler() = std::move(handler);
}

} // namespace platform
