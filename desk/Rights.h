#pragma once

#include <QString>

class QObject;
class QWidget;

// The logged-in user's function and data privileges as the shell tests them.
namespace Rights {

/// A function privilege key ("MainFormbtnstockqry"): held when the user is an
/// administrator or the key is in the user's list (letter case ignored).
bool hasRule(const QString& key);
/// The key of `component` on `form`: the form's name + the component's name.
bool hasRule(const QWidget* form, const QString& componentName);
/// A data privilege code ("1001").
bool hasDataRule(const QString& code);

/// Enables each component of `form` whose "Tag" property is above 0 exactly
/// when the user holds its key. Screens docked inside the form keep their
/// own components: the walk does not enter them.
void Checkrule(QWidget* form);

} // namespace Rights
