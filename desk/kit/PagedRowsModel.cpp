/*
 * Keeps a result as an ordered list of keys and reads the rows behind them page by page when one
 * is asked for, dropping the pages unused for longest. reload() fills the keys, sometimes with
 * just the first page of them, and finishLoading() then brings the rest from a timer. m_generation
 * tells that timer whether its load is still the current one. Two row numberings meet here: data
 * rows index m_keys, while grid rows also count the detail row under m_expanded; dataRow() and
 * gridRow() convert between them.
 */
#include "desk/kit/PagedRowsModel.h"

#include "core/Errors.h"
#include "core/db/DBModal.h"
#include "core/db/PDataBaseMrg.h"

#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace
{

void showError(const QString& message)
{
    ShowDbError(DbErrorText(DbError(message)));
}

} // namespace

TPagedRowsModel::TPagedRowsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

TPagedRowsModel::~TPagedRowsModel() = default;

bool TPagedRowsModel::streamRows(
    const QString& sql, const SqlParams& params, const std::function<void(QSqlQuery&)>& consume)
{
    DbConnection* conn = DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr;
    if (!conn) {
        showError(QStringLiteral("数据库未连接"));
        return false;
    }
    DbQuery q(conn);
    q.setSQL(sql);
    q.setParams(params);
    // Only a DbError is caught, shown and turned into false. Whatever `consume` took before the
    // failure stays with the caller, who has to discard it.
    try {
        q.Stream(consume);
    } catch (const DbError& e) {
        showError(e.message());
        return false;
    }
    return true;
}

int TPagedRowsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_keys.size()) + (m_expanded >= 0 ? 1 : 0);
}

int TPagedRowsModel::dataRow(int row) const
{
    // With data row 2 expanded, grid rows 0 to 2 are unchanged, 3 is the detail row (-1) and 4 is
    // data row 3.
    if (m_expanded < 0 || row <= m_expanded)
        return row;
    return row == m_expanded + 1 ? -1 : row - 1;
}

int TPagedRowsModel::gridRow(int dataRow) const
{
    return (m_expanded >= 0 && dataRow > m_expanded) ? dataRow + 1 : dataRow;
}

QVariant TPagedRowsModel::fieldValue(int dataRow, const QString& field) const
{
    const QList<QVariant>* values = rowValues(dataRow);
    if (!values)
        return {};
    // rowValues() has just loaded this page, so it is in the cache and the pointer is not null.
    const int f = m_pages.value(dataRow / kPageRows)->fieldIndex(field);
    return f < 0 ? QVariant() : values->at(f);
}

const QList<QVariant>* TPagedRowsModel::rowValues(int dataRow) const
{
    if (dataRow < 0 || dataRow >= m_keys.size())
        return nullptr;
    // The page comes before the lookup in m_rowInPage, because reading it is what enters its keys
    // there. The pointer returned points into the cached page and is good only until that page is
    // dropped.
    const MemDataSet* set = page(dataRow / kPageRows);
    if (!set)
        return nullptr;
    // The place is found by key, so a page may return its rows in another order or without some of
    // them; a missing row gives null.
    const int at = m_rowInPage.value(m_keys[dataRow], -1);
    return (at < 0 || at >= set->RecordCount()) ? nullptr : &set->row(at);
}

const MemDataSet* TPagedRowsModel::page(int number) const
{
    if (auto it = m_pages.constFind(number); it != m_pages.constEnd()) {
        // m_pageUse runs from the page unused for longest to the latest one. The test spares
        // moving the entry while the same page is asked for row after row.
        if (m_pageUse.constLast() != number) {
            m_pageUse.removeOne(number);
            m_pageUse.append(number);
        }
        return it->get();
    }
    const int first = number * kPageRows;
    const int last = qMin(first + kPageRows, int(m_keys.size()));
    ++m_pageReads;
    std::shared_ptr<MemDataSet> set = first < last ? readPage(m_keys.mid(first, last - first)) : nullptr;
    // A failed read is cached as an empty page, so painting does not repeat the statement for each
    // cell.
    if (!set)
        set = std::make_shared<MemDataSet>();
    for (int r = 0; r < set->RecordCount(); ++r) {
        const qint64 key = rowKey(*set, r);
        if (!m_rowInPage.contains(key))
            m_rowInPage.insert(key, r);
    }
    m_pages.insert(number, set);
    m_pageUse.append(number);
    while (m_pageUse.size() > kCachedPages) {
        const int old = m_pageUse.takeFirst();
        m_pages.remove(old);
        const int from = old * kPageRows;
        const int to = qMin(from + kPageRows, int(m_keys.size()));
        // The places of a dropped page go with it, otherwise its keys would point into rows no
        // longer held. The keys themselves stay, and the page is read again when needed.
        for (int i = from; i < to; ++i)
            m_rowInPage.remove(m_keys[i]);
    }
    return set.get();
}

void TPagedRowsModel::prefetch(int first, int last) const
{
    first = qMax(first, 0);
    last = qMin(last, int(m_keys.size()) - 1);
    // With no keys `last` is -1, and -1 / kPageRows is 0 in C++, so without the test on `first`
    // page 0 would still be read.
    for (int number = first / kPageRows; first <= last && number <= last / kPageRows; ++number)
        page(number);
}

bool TPagedRowsModel::sortByColumn(int column, Qt::SortOrder order)
{
    setSortOrder(column, order);
    return m_open ? reload() : true;
}

void TPagedRowsModel::setSortOrder(int column, Qt::SortOrder order)
{
    // An unknown column becomes -1. Nothing is read here; the order takes effect at the next load.
    m_sortColumn = (column >= 0 && column < columnCount()) ? column : -1;
    m_sortOrder = order;
}

bool TPagedRowsModel::reopen()
{
    return m_open && reload();
}

void TPagedRowsModel::close()
{
    // A timer still waiting from the last load finds another number and does nothing.
    ++m_generation;
    beginResetModel();
    m_open = false;
    clearRows();
    endResetModel();
    emit totalsChanged();
}

void TPagedRowsModel::setExpandedRow(int dataRow)
{
    // The old detail row goes first. Grid and data rows are then the same, so dataRow + 1 below is
    // the right place for the new one. Naming the expanded row again just closes it.
    if (m_expanded >= 0) {
        const int was = m_expanded;
        beginRemoveRows({}, was + 1, was + 1);
        m_expanded = -1;
        endRemoveRows();
        emit headerDataChanged(Qt::Vertical, was, was);
        if (was == dataRow)
            return;
    }
    if (dataRow < 0 || dataRow >= m_keys.size())
        return;
    beginInsertRows({}, dataRow + 1, dataRow + 1);
    m_expanded = dataRow;
    endInsertRows();
    emit headerDataChanged(Qt::Vertical, dataRow, dataRow);
}

void TPagedRowsModel::clearRows()
{
    m_keys.clear();
    m_pages.clear();
    m_pageUse.clear();
    m_rowInPage.clear();
    m_expanded = -1;
    m_sums.clear();
    m_pending = false;
}

bool TPagedRowsModel::reload()
{
    ++m_generation;
    beginResetModel();
    clearRows();
    // In the result's own order the first rows come by themselves at once,
    // and the grid shows them while the rest of the keys are read.
    const bool firstRows = firstRowsFirst();
    Keys read;
    const bool ok = readKeys(firstRows ? kPageRows : 0, read);
    if (ok) {
        m_keys = std::move(read.keys);
        m_sums = std::move(read.sums);
    } else {
        m_open = false;
    }
    // Fewer keys than a page means the result is already complete. A full page is also what lets
    // finishLoading() add keys without making the cached first page out of date.
    if (ok && firstRows && m_keys.size() == kPageRows) {
        m_pending = true;
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finishLoading();
        });
    }
    // The first screen's rows are read here rather than while painting.
    prefetch(0, kPageRows - 1);
    endResetModel();
    emit totalsChanged();
    return ok;
}

void TPagedRowsModel::finishLoading()
{
    if (!m_pending)
        return;
    m_pending = false;
    Keys read;
    const bool ok = readKeys(0, read);
    const qsizetype shown = m_keys.size();
    // The size is tested first because std::equal reads as many keys from the new list as are
    // shown.
    if (ok && read.keys.size() >= shown && std::equal(m_keys.cbegin(), m_keys.cend(), read.keys.cbegin())) {
        // The rows already shown stay as they are; the rest follow them.
        if (read.keys.size() > shown) {
            // With no row expanded, 100 rows shown and 250 keys read announce rows 100 to 249.
            beginInsertRows({}, gridRow(int(shown - 1)) + 1, gridRow(int(shown - 1)) + int(read.keys.size() - shown));
            m_keys = std::move(read.keys);
            m_sums = std::move(read.sums);
            endInsertRows();
        } else {
            m_sums = std::move(read.sums);
        }
    } else {
        // The rows shown no longer begin the result, or the read failed: positions cannot be kept,
        // so everything is replaced, and after a failure the grid is left empty.
        beginResetModel();
        clearRows();
        if (ok) {
            m_keys = std::move(read.keys);
            m_sums = std::move(read.sums);
        }
        endResetModel();
    }
    emit totalsChanged();
}
