/*
 * Enables or disables the components of a screen from two inputs: the global user type and key
 * list, and a state flag kept as a dynamic property on the component. The passes at creation, at
 * show and on a change of operator go through Checkrule, which walks the object tree below the
 * screen, while setStateAllows handles one command. Both routes need both inputs to agree, so
 * their order does not matter. Tbaseform and TbaseDialog run the show step from their own show
 * events instead of the event filter.
 */
#include "desk/kit/BaseFormUnit.h"

#include "core/GlobalUnit.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QShowEvent>

namespace {
const char kTag[] = "Tag";
const char kStateAllows[] = "stateAllows";

bool isPrivilegeItem(const QObject* component)
{
    const QVariant tag = component->property(kTag);
    bool ok = false;
    // toInt has to run before ok is read, which the left-to-right && ensures. A Tag of 3 or "3"
    // makes an item; "abc" converts to 0 and does not.
    return tag.isValid() && tag.toInt(&ok) > 0 && ok;
}

bool stateAllows(const QObject* component)
{
    const QVariant state = component->property(kStateAllows);
    return !state.isValid() || state.toBool();
}

// QMenu is a QWidget too, so its branch must stay ahead of the widget one, or the entry in the
// parent menu would keep its old state.
void setEnabledOf(QObject* component, bool allowed)
{
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setEnabled(allowed);
    } else if (auto* menu = qobject_cast<QMenu*>(component)) {
        // A submenu is an item of its parent menu: its entry there goes too.
        menu->menuAction()->setEnabled(allowed);
        menu->setEnabled(allowed);
    } else if (auto* widget = qobject_cast<QWidget*>(component)) {
        widget->setEnabled(allowed);
    }
}

// The names are joined without a separator: form "OrderForm" and component "btnDelete" need the
// key "OrderFormbtnDelete". Renaming either object changes the key.
bool holdsKey(const QString& formName, const QObject* component)
{
    return CurUserType == 1 || CurUserRules.contains(formName + component->objectName(), Qt::CaseInsensitive);
}

void applyTo(QObject* component, const QString& formName)
{
    if (!isPrivilegeItem(component))
        return;
    setEnabledOf(component, holdsKey(formName, component) && stateAllows(component));
}

/// The screen a component belongs to: the nearest object above it that is
/// a screen.
const QObject* screenOf(const QObject* component)
{
    for (const QObject* o = component->parent(); o; o = o->parent())
        if (ScreenRules::isScreen(o))
            return o;
    return nullptr;
}

void walk(QObject* owner, const QString& formName)
{
    for (QObject* child : owner->children()) {
        if (ScreenRules::isScreen(child))
            continue; // another screen keeps its own keys
        applyTo(child, formName);
        walk(child, formName);
    }
}

} // namespace

ScreenRules::ScreenRules(QWidget* screen, bool handleShow)
    : QObject(screen)
    , m_handleShow(handleShow)
{
    setObjectName(QStringLiteral("screenRules"));
    // Screens that call FormShow from their own show event pass false; with the filter as well,
    // the step would run twice per show.
    if (m_handleShow)
        screen->installEventFilter(this);
    // The screen's components are made after this helper: apply the
    // privileges once the screen's construction is complete.
    QMetaObject::invokeMethod(this, &ScreenRules::applyAtCreation, Qt::QueuedConnection);
}

ScreenRules* ScreenRules::of(const QObject* widget)
{
    if (!widget || !widget->isWidgetType())
        return nullptr;
    // Direct children only, or the helper of a screen docked deeper inside would make this widget
    // count as a screen.
    return widget->findChild<ScreenRules*>(QString(), Qt::FindDirectChildrenOnly);
}

void ScreenRules::Checkrule(QWidget* f)
{
    if (!f)
        return;
    walk(f, f->objectName());
}

bool ScreenRules::privilegeAllows(const QObject* command)
{
    if (!command || !isPrivilegeItem(command))
        return true;
    const QObject* screen = screenOf(command);
    if (const ScreenRules* rules = of(screen); rules && !rules->checksRules())
        return true; // the screen's Tagged items stay as laid out
    // With no screen above it, the command's key is its bare objectName.
    return holdsKey(screen ? screen->objectName() : QString(), command);
}

void ScreenRules::setStateAllows(QObject* command, bool allowed)
{
    if (!command)
        return;
    // Stored for later passes: after false here, Checkrule combines the key with false and the
    // command stays disabled.
    command->setProperty(kStateAllows, allowed);
    setEnabledOf(command, allowed && privilegeAllows(command));
}

void ScreenRules::FormShow(QWidget* f)
{
    if (!f)
        return;
    ScreenRules* rules = of(f);
    if (!rules || rules->checksRules())
        Checkrule(f);
    if (!f->isWindow())
        return;
    // A window that was given a position carries WA_Moved and keeps it; m_placed stops later shows
    // from centring again.
    if (rules && !rules->m_placed) {
        rules->m_placed = true;
        if (!f->testAttribute(Qt::WA_Moved))
            platform::centreOnOwner(f);
    }
    if (f->windowFlags() & Qt::WindowMaximizeButtonHint)
        f->setWindowState(f->windowState() | Qt::WindowMaximized);
}

// CurUserType and CurUserRules must already describe the new user. Screens nested in f are skipped
// by the walk and need a call of their own.
void ScreenRules::ChangeOperator(QWidget* f)
{
    ScreenRules* rules = of(f);
    if (!rules)
        return;
    if (rules->checksRules())
        Checkrule(f);
    emit rules->operatorChanged();
}

bool ScreenRules::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not repeat the step.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched == parent())
        FormShow(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void ScreenRules::applyAtCreation()
{
    // The flag is read only now, so a screen's constructor can still turn it off.
    if (m_checksRules)
        Checkrule(static_cast<QWidget*>(parent()));
}

Tbaseform::Tbaseform(QWidget* parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , m_rules(new ScreenRules(this, false))
{
    // The virtual call is made when the signal arrives, so it reaches the derived screen's
    // override.
    connect(m_rules, &ScreenRules::operatorChanged, this, [this] { OperatorChanged(); });
}

void Tbaseform::FormShow()
{
    ScreenRules::FormShow(this);
}

void Tbaseform::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QWidget::showEvent(event);
}

TbaseDialog::TbaseDialog(QWidget* parent, Qt::WindowFlags f)
    : QDialog(parent, f)
    , m_rules(new ScreenRules(this, false))
{
    connect(m_rules, &ScreenRules::operatorChanged, this, [this] { OperatorChanged(); });
}

void TbaseDialog::FormShow()
{
    ScreenRules::FormShow(this);
}

void TbaseDialog::showEvent(QShowEvent* event)
{
    // FormShow is virtual: a derived dialog's override runs here, before QDialog handles the
    // event.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}
