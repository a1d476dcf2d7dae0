#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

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

/// The box messageBox shows: at least wide enough for a short sentence and
/// for its caption in the title bar, centred on its owner when shown.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& caption, const QString& text,
    MsgIcon icon = MsgIcon::None, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

/// Places a window centred on its owner: the window of its parent widget,
/// else the active window; on the screen when there is neither. Kept on the
/// screen. Its size is settled first when it was never shown.
void centreOnOwner(QWidget* window);

/// The application's title ("MolteIC商务管理"): the caption of plain boxes.
/// It is not made Qt's display name, which the desktop would append to
/// every window's title.
void setApplicationTitle(const QString& title);
[[nodiscard]] QString applicationTitle();

/// A plain box with the application's title as caption and an OK button,
/// as a bare "show this message" call gives.
void showMessage(const QString& text, QWidget* parent = nullptr);

using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
/// Replaces the real boxes (tests); an empty handler restores them.
void setMessageBoxHandler(MessageBoxHandler handler);

/// Every modal show of a dialog goes through here: the dialog is centred on
/// its owner, then run; returns its result (QDialog::Accepted or Rejected,
/// or a done() code).
int showModal(QDialog* dialog);

using ModalHandler = std::function<int(QDialog*)>;
/// Replaces the modal loop (tests); an empty handler restores it.
void setModalHandler(ModalHandler handler);

} // namespace platform
