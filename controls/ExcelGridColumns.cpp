// Columns of the spreadsheet grid and their collection.
#include "ExcelGrid.h"

#include <algorithm>

// The constructor runs before newColumn puts the column into the collection, so Index() still
// gives -1 while the grid applies its defaults.
TColumn::TColumn(TColumns* owner)
    : m_owner(owner)
{
    if (TExcelGrid* g = Grid())
        g->newColumnDefaults(this);
}

TExcelGrid* TColumn::Grid() const
{
    return m_owner ? m_owner->Grid() : nullptr;
}

int TColumn::Index() const
{
    return m_owner ? m_owner->indexOf(this) : -1;
}

QString TColumn::DisplayName() const
{
    return m_title.isEmpty() ? QStringLiteral("Column %1").arg(Index()) : m_title;
}

// Title, width and visibility changes pass whole as true; appearance, footer and line changes pass
// false. A column without an owner reports nothing.
void TColumn::changed(bool whole)
{
    if (m_owner)
        m_owner->itemChanged(this, whole);
}

void TColumn::setTitle(const QString& v)
{
    if (v == m_title)
        return;
    m_title = v;
    changed(true);
}

void TColumn::setFooter(const QString& v)
{
    if (v == m_footer)
        return;
    m_footer = v;
    changed(false);
}

void TColumn::setWidth(int v)
{
    if (v == m_width)
        return;
    m_width = v;
    changed(true);
}

void TColumn::setFont(const QFont& v)
{
    m_font = v;
    changed(false);
}

void TColumn::setFontColor(const QColor& v)
{
    m_fontColor = v;
    changed(false);
}

void TColumn::setColor(const QColor& v)
{
    if (v == m_color)
        return;
    m_color = v;
    changed(false);
}

void TColumn::setHorzAlign(THorzAlign v)
{
    if (v == m_horzAlign)
        return;
    m_horzAlign = v;
    changed(false);
}

void TColumn::setVertAlign(TVertAlign v)
{
    if (v == m_vertAlign)
        return;
    m_vertAlign = v;
    changed(false);
}

void TColumn::setVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    // Recorded before the change is reported, so that a layout started by that report already
    // finds the column.
    if (TExcelGrid* g = Grid())
        g->m_geo.forcedColumn = Index();
    changed(true);
}

void TColumn::setStrings(const TColumnStrings& v)
{
    m_strings = v;
    changed(false);
}

// The setters report their own changes; the members copied directly are covered by the one report
// at the end. The owner is not copied, so the column stays in its collection.
void TColumn::Assign(const TColumn& source)
{
    if (&source == this)
        return;
    setTitle(source.m_title);
    setFooter(source.m_footer);
    setWidth(source.m_width);
    setFont(source.m_font);
    m_fontColor = source.m_fontColor;
    setColor(source.m_color);
    setHorzAlign(source.m_horzAlign);
    setVertAlign(source.m_vertAlign);
    setVisible(source.m_visible);
    m_tag = source.m_tag;
    m_tag2 = source.m_tag2;
    m_hint = source.m_hint;
    m_canResize = source.m_canResize;
    m_readOnly = source.m_readOnly;
    m_strings = source.m_strings;
    changed(false);
}

TColumns::TColumns(TExcelGrid* grid)
    : m_grid(grid)
{
}

TColumns::~TColumns() = default;

int TColumns::indexOf(const TColumn* c) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == c)
            return static_cast<int>(i);
    return -1;
}

TColumn* TColumns::newColumn()
{
    m_items.push_back(std::make_unique<TColumn>(this));
    return m_items.back().get();
}

TColumn* TColumns::Add()
{
    TColumn* c = newColumn();
    itemChanged(c, true);
    return c;
}

// The pointer is moved out before the erase, so the column survives its removal. Its m_owner still
// names this collection until AddItem sets the new one.
std::unique_ptr<TColumn> TColumns::take(TColumn* c)
{
    const int i = indexOf(c);
    if (i < 0)
        return nullptr;
    std::unique_ptr<TColumn> owned = std::move(m_items[static_cast<size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    itemChanged(nullptr, true);
    return owned;
}

// Moves a column here from the collection that owns it; a column without an owner is refused with
// nullptr. The index counts after the removal: with three columns of this same collection, moving
// column 0 to index 2 leaves two, so it lands at the end. An index outside the range appends.
TColumn* TColumns::AddItem(TColumn* item, int index)
{
    if (!item)
        return Add();
    std::unique_ptr<TColumn> owned = item->m_owner ? item->m_owner->take(item) : nullptr;
    if (!owned)
        return nullptr;
    owned->m_owner = this;
    const int at = index < 0 || index > Count() ? Count() : index;
    m_items.insert(m_items.begin() + at, std::move(owned));
    itemChanged(item, true);
    return item;
}

TColumn* TColumns::Insert(int /*index*/)
{
    return Add();
}

void TColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    itemChanged(nullptr, true);
}

void TColumns::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    itemChanged(nullptr, true);
}

void TColumns::BeginUpdate()
{
    ++m_updateCount;
}

// Calls nest, and the grid hears of the changes at the outermost end. An end without a begin does
// nothing, so the counter cannot go below zero.
void TColumns::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0) {
        // Whatever changed inside the update, the header is rebuilt once.
        if (m_grid)
            m_grid->columnsChanged(nullptr, true);
    }
}

// Assigning a collection to itself must stop early, because clearing the items would destroy the
// source.
void TColumns::Assign(const TColumns& source)
{
    if (&source == this)
        return;
    BeginUpdate();
    m_items.clear();
    for (const auto& c : source.m_items) {
        TColumn* n = newColumn();
        n->Assign(*c);
    }
    EndUpdate();
}

void TColumns::itemChanged(TColumn* c, bool whole)
{
    // Reports made during an update are dropped, not queued; EndUpdate makes up for them with a
    // single whole report.
    if (m_updateCount > 0)
        return;
    if (m_grid)
        m_grid->columnsChanged(c, whole);
}
