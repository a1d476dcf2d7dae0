#pragma once

#include <QString>
#include <QVariant>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

/// The long-lived screens of the program by name (the name of their single
/// instance, "StockQryForm"). The main window opens screens through here, so
/// a screen that a later release adds plugs in by registering itself: the
/// main window's buttons, search box and tray entries find it by name.
///
/// Registration order is the program's creation order of its screens.
namespace screens
{

/// Returns the screen's single instance, creating it when it does not exist.
using Factory = std::function<QWidget*()>;
/// Sets a screen up for one opening (mode, record, cleared fields) before it
/// is shown. The values name the screen's public fields ("opertype",
/// "ModiType", "CustomType"); without a preparer each value is set as a
/// property of the same name.
using Preparer = std::function<void(QWidget* screen, const QVariantMap& values)>;

/// Registers a screen. `atStart`: the program block creates it at start-up
/// (else it is created when first needed).
void registerScreen(const QString& name, Factory factory, Preparer prepare = {}, bool atStart = true);
void unregisterScreen(const QString& name);
[[nodiscard]] bool isRegistered(const QString& name);
/// The registered names in registration order.
[[nodiscard]] QStringList names();

/// The instance, created when needed; null when no such screen is
/// registered.
QWidget* instance(const QString& name);
/// The instance when it exists already, else null (never creates).
QWidget* existing(const QString& name);
/// The instance prepared with `values`; null when not registered.
QWidget* prepared(const QString& name, const QVariantMap& values);

/// The screen an opener (a button, a menu command) asks for: the instance,
/// prepared with `values` when there are any. When no such screen is
/// registered the user is told that the screen `what` is not installed, so
/// a command whose screen a later release brings is never a silent button;
/// null then.
QWidget* openable(QWidget* parent, const QString& name, const QString& what, const QVariantMap& values = {});

/// A picker of another room asked for its answer: the screen `name`, prepared
/// with `values`, shown modally; when the user accepts it, the value of its
/// property `answer` (a Q_PROPERTY of the screen). Null when the user
/// cancels or no such screen is registered (the user is told, as by
/// openable). Screens of one room ask a picker of another this way, by
/// name, without including it.
QVariant answerOf(QWidget* parent, const QString& name, const QString& what, const QVariantMap& values,
    const char* answer);

/// Creates the screens made at start-up, in registration order.
void createAtStart();
/// Frees every instance that is not inside another window (program end).
void destroyAll();

/// Remembers an instance so that existing() finds it (used by factories).
void remember(const QString& name, QWidget* widget);

} // namespace screens
