#pragma once

#include <QObject>
#include <QStringList>

class QListWidget;
class QPushButton;

/// The two supplier-code lists of the stock export and clearing dialogs:
/// every supplier code of the stock on the left, the codes chosen on the
/// right, and the buttons that move them (">> 选择", ">> 全选",
/// "<< 移除", "<< 清空").
class SupplierCodeLists : public QObject
{
    Q_OBJECT
public:
    SupplierCodeLists(QListWidget* source, QListWidget* target, QPushButton* select, QPushButton* selectAll,
        QPushButton* remove, QPushButton* clear, QObject* parent);

    /// Empties both lists and fills the left one with the stock's supplier
    /// codes (a failed read leaves it empty after the pool's box).
    void load();
    /// The codes chosen, in the list's order.
    [[nodiscard]] QStringList chosen() const;

private:
    static void moveFocused(QListWidget* from, QListWidget* to);
    static void moveAll(QListWidget* from, QListWidget* to);

    QListWidget* m_source;
    QListWidget* m_target;
};
