#pragma once
// Helpers shared by the grid's source files.

#include "ExcelGrid.h"

#include <QRect>

inline QRect toQRect(const TGridRect& r)
{
    return { r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top };
}

// Suspends single-cell redraws for a bulk operation (Delete over a range,
// cut, paste, fills) and repaints the body once when it ends, also when the
// operation ends early with an exception.
class TExcelGrid::BulkUpdate
{
public:
    explicit BulkUpdate(TExcelGrid* grid)
        : m_grid(grid)
        , m_was(grid->m_updating)
    {
        grid->m_updating = true;
    }
    BulkUpdate(const BulkUpdate&) = delete;
    BulkUpdate& operator=(const BulkUpdate&) = delete;
    ~BulkUpdate()
    {
        if (m_was)
            return;
        m_grid->m_updating = false;
        if (m_grid->m_layoutPending) {
            // Rows were added or removed: gutter and scroll bars change too.
            m_grid->UpdateLayout();
            m_grid->repaintAll();
        } else {
            m_grid->repaintBody();
        }
    }

private:
    TExcelGrid* m_grid;
    bool m_was;
};
