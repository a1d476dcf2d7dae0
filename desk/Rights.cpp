/*
 * Tests privileges against the login globals and enables or disables a form's components
 * accordingly. A user of type 1 passes each test without a look at the lists.
 */
#include "desk/Rights.h"

#include "core/GlobalUnit.h"
#include "desk/ScreenRegistry.h"

#include <QAction>
#include <QWidget>

namespace Rights {
namespace {

// The key uses the starting form's name at every depth: "btnA" in a panel of "LogForm" is tested
// as "LogFormbtnA".
void walk(QWidget* form, QObject* parent)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && (widget->isWindow() || screens::isRegistered(widget->objectName())))
            continue; // another screen: it applies its own privileges
        try {
            // A component without a "Tag" property reads as 0 and keeps its enabled state, but its
            // children are still visited.
            if (child->property("Tag").toInt() > 0 && !child->objectName().isEmpty()) {
                const bool allowed = hasRule(form, child->objectName());
                if (auto* action = qobject_cast<QAction*>(child))
                    action->setEnabled(allowed);
                else if (widget)
                    widget->setEnabled(allowed);
            }
        } catch (...) {
            // One component that cannot be handled does not stop the walk.
        }
        walk(form, child);
    }
}

} // namespace

bool hasRule(const QString& key)
{
    return CurUserType == 1 || CurUserRules.contains(key, Qt::CaseInsensitive);
}

bool hasRule(const QWidget* form, const QString& componentName)
{
    return hasRule(form->objectName() + componentName);
}

bool hasDataRule(const QString& code)
{
    return CurUserType == 1 || CurUserDataRules.contains(code, Qt::CaseInsensitive);
}

void Checkrule(QWidget* form)
{
    if (form)
        walk(form, form);
}

} // namespace Rights
