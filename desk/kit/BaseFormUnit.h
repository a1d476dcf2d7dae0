#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QShowEvent;

/// Applies the logged-in user's function privileges to one screen.
///
/// A privilege item is a component the screen owns (a widget, a menu or an
/// action below it) whose dynamic property "Tag" is above 0. Its key is the
/// screen's objectName followed by the component's objectName; the item is
/// enabled only when CurUserRules holds the key (letter case ignored) or the
/// user is an administrator (CurUserType 1), and disabled otherwise.
/// Components with Tag 0 or none are never touched, and visibility is never
/// changed.
///
/// A screen's components are the objects below it, except those of another
/// screen placed inside it (a screen docked in the main window keeps its own
/// keys): a widget that carries a ScreenRules of its own is skipped with
/// everything below it.
///
/// Attached to a widget (it becomes the widget's child), it marks the
/// widget as a screen and applies the privileges once its construction is
/// complete (at the next turn of the event loop) and at every show.
/// Tbaseform and TbaseDialog attach one themselves; other screens, such as
/// the main window, attach one directly.
class ScreenRules : public QObject {
    Q_OBJECT
public:
    /// `handleShow` false: the owner calls FormShow from its own show
    /// event instead.
    explicit ScreenRules(QWidget* screen, bool handleShow = true);

    /// The helper attached to `widget`, null when it is no screen.
    [[nodiscard]] static ScreenRules* of(const QObject* widget);
    [[nodiscard]] static bool isScreen(const QObject* object) { return of(object) != nullptr; }

    /// Applies the privileges to the components of the screen `f`.
    static void Checkrule(QWidget* f);
    /// The screen's own state (view mode, a row's status, an empty list)
    /// allows or forbids a command. The command (a widget or an action) is
    /// enabled only while its state allows it and, when it is a privilege
    /// item, the user holds its key: the two decide together, whichever is
    /// applied last, so a privilege step can never bring back a command the
    /// state took away, nor a state change one the user may not use.
    static void setStateAllows(QObject* command, bool allowed);
    /// Whether the user may use the command by the privileges alone: true
    /// for a component that is no privilege item.
    [[nodiscard]] static bool privilegeAllows(const QObject* command);
    /// The show step of a screen: Checkrule (unless the screen turned its
    /// privileges off), centring on its owner a window that was never placed
    /// (first show only), and maximising a window whose flags offer the
    /// maximise button (plain top-level widgets do by default, dialogs do
    /// not). A screen docked in another is no window and is neither moved
    /// nor maximised.
    static void FormShow(QWidget* f);

    /// Whether the privileges are applied at creation and show (default
    /// on). A screen whose Tagged items stay as laid out turns it off in its
    /// constructor.
    [[nodiscard]] bool checksRules() const { return m_checksRules; }
    void setChecksRules(bool on) { m_checksRules = on; }

    /// The tab sheet the main window docked the screen in; null while the
    /// screen is not docked.
    [[nodiscard]] QWidget* MyTab() const { return m_tab.data(); }
    void setMyTab(QWidget* tab) { m_tab = tab; }

    /// Another user signed in while the screen exists (docked or open): the
    /// new user's privileges go onto its items at once (a docked screen is
    /// not shown again), then operatorChanged lets the screen drop what it
    /// holds for the previous user.
    static void ChangeOperator(QWidget* f);

signals:
    /// The screen re-applies its data privileges (price columns, customer
    /// details) and drops rows read for the previous user.
    void operatorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyAtCreation();

    QPointer<QWidget> m_tab;
    bool m_handleShow = true;
    bool m_checksRules = true;
    bool m_placed = false;
};

/// The base of the program's screens that are plain widgets: docked in the
/// main window's tabs or shown as windows of their own.
class Tbaseform : public QWidget {
    Q_OBJECT
public:
    explicit Tbaseform(QWidget* parent = nullptr, Qt::WindowFlags f = {});

    [[nodiscard]] QWidget* MyTab() const { return m_rules->MyTab(); }
    void setMyTab(QWidget* tab) { m_rules->setMyTab(tab); }
    [[nodiscard]] ScreenRules* rules() const { return m_rules; }

    static void Checkrule(QWidget* f) { ScreenRules::Checkrule(f); }

    /// The show step, run at every show. A screen that does more at show
    /// overrides it and calls Tbaseform::FormShow as part of its work; a
    /// screen whose Tagged items stay as laid out turns the privileges off
    /// instead (rules()->setChecksRules(false) in its constructor), which
    /// also covers the check at creation.
    virtual void FormShow();

protected:
    /// After a change of operator (ScreenRules::ChangeOperator), with the new
    /// user's function privileges applied already: a screen that shows data
    /// the privileges decide on (prices, customer details) or rows read for
    /// the previous user applies the new user's data privileges and drops
    /// what the new user may not see. Nothing by default.
    virtual void OperatorChanged() { }

    void showEvent(QShowEvent* event) override;

private:
    ScreenRules* m_rules;
};

/// The same base for the program's dialog screens.
class TbaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit TbaseDialog(QWidget* parent = nullptr, Qt::WindowFlags f = {});

    [[nodiscard]] QWidget* MyTab() const { return m_rules->MyTab(); }
    void setMyTab(QWidget* tab) { m_rules->setMyTab(tab); }
    [[nodiscard]] ScreenRules* rules() const { return m_rules; }

    static void Checkrule(QWidget* f) { ScreenRules::Checkrule(f); }

    /// As Tbaseform::FormShow.
    virtual void FormShow();

protected:
    /// As Tbaseform::OperatorChanged.
    virtual void OperatorChanged() { }

    void showEvent(QShowEvent* event) override;

private:
    ScreenRules* m_rules;
};
