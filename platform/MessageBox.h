#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace platform {

enum class MsgIcon { None, Information, Question, Warning, Error };

/// One message box request, as the scripted answerer of the tests sees it.
struct MessageBoxRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

/// Every message box of the program goes through here. Returns the button
/// the user pressed (Escape gives the cancel-like button, or Ok).
QMessageBox::StandardButton messageBox(QWidget* parent, const QString& caption, const QString& text,
                                       MsgIcon icon = MsgIcon::None,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

/// A plain box with the application's title as caption and an OK button,
/// as a bare "show this message" call gives.
void showMessage(const QString& text, QWidget* parent = nullptr);

using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
/// Replaces the real boxes (tests); an empty handler restores them.
void setMessageBoxHandler(MessageBoxHandler handler);

/// Every modal show of a dialog goes through here: returns the dialog's
/// result (QDialog::Accepted or Rejected, or a done() code).
int showModal(QDialog* dialog);

using ModalHandler = std::function<int(QDialog*)>;
/// Replaces the modal loop (tests); an empty handler restores it.
void setModalHandler(ModalHandler handler);

} // namespace platform
