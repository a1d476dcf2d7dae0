/*
 * Moves supplier codes between two list widgets, so a loaded code sits either in the source or in
 * the target list. The constructor ties the four buttons to two helpers, with the argument order
 * giving the direction; load starts afresh and chosen reads the target.
 */
#include "desk/stock/SupplierCodeLists.h"

#include "core/bll/SimpleICUnit.h"

#include <QListWidget>
#include <QPushButton>

SupplierCodeLists::SupplierCodeLists(QListWidget* source, QListWidget* target, QPushButton* select,
    QPushButton* selectAll, QPushButton* remove, QPushButton* clear, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_target(target)
{
    connect(select, &QPushButton::clicked, this, [this] { moveFocused(m_source, m_target); });
    connect(remove, &QPushButton::clicked, this, [this] { moveFocused(m_target, m_source); });
    connect(selectAll, &QPushButton::clicked, this, [this] { moveAll(m_source, m_target); });
    connect(clear, &QPushButton::clicked, this, [this] { moveAll(m_target, m_source); });
}

void SupplierCodeLists::load()
{
    m_source->clear();
    m_target->clear();
    try {
        m_source->addItems(BllSimpleIC::GetAllCompanyCode());
    } catch (const std::exception&) {
        // the pool showed its box
    }
}

QStringList SupplierCodeLists::chosen() const
{
    QStringList codes;
    for (int i = 0; i < m_target->count(); ++i)
        codes << m_target->item(i)->text();
    return codes;
}

void SupplierCodeLists::moveFocused(QListWidget* from, QListWidget* to)
{
    // The current row is -1 when nothing is focused, as in an empty list.
    const int row = from->currentRow();
    if (row < 0 || row >= from->count())
        return;
    // takeItem gives up ownership of the item and addItem passes it to the other list, so nothing
    // is copied or deleted.
    to->addItem(from->takeItem(row));
}

void SupplierCodeLists::moveAll(QListWidget* from, QListWidget* to)
{
    // Taking row 0 each time hands the items over in their present order.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
}
