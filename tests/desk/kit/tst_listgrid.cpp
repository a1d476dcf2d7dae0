// The list grid the list screens share, over a paged model of rows held in
// memory: a title click sorts through the model (and a title that does not
// sort leaves the order), cell buttons report the data row and the button
// pressed and nothing on the detail row, and the layout in gridfile.ini
// comes back by field with its sort marker.
#include "desk/kit/ListGrid.h"
#include "desk/kit/PagedRowsModel.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace
{

/// Five companies by code and name, sorted and paged as the database would.
class MemoryRows : public TPagedRowsModel
{
public:
    MemoryRows()
    {
        m_rows = { { 1, "C05", "华强" }, { 2, "C01", "赛格" }, { 3, "C04", "远望" }, { 4, "C02", "新亚" },
            { 5, "C03", "都会" } };
        setOpen(true);
        reload();
    }
    [[nodiscard]] QString columnField(int column) const override
    {
        return column == 0 ? QStringLiteral("Code") : QStringLiteral("Name");
    }
    [[nodiscard]] int columnDesignWidth(int column) const override { return column == 0 ? 90 : 140; }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = dataRow(index.row());
        if (role != Qt::DisplayRole || row < 0)
            return {};
        return fieldValue(row, columnField(index.column()));
    }
    [[nodiscard]] QString text(int dataRow, int column) const
    {
        return fieldValue(dataRow, columnField(column)).toString();
    }

protected:
    bool readKeys(int, Keys& out) const override
    {
        QList<Row> rows = m_rows;
        if (sortColumn() >= 0) {
            const int c = sortColumn();
            const bool up = sortOrder() == Qt::AscendingOrder;
            std::sort(rows.begin(), rows.end(), [c, up](const Row& a, const Row& b) {
                const QString& x = c == 0 ? a.code : a.name;
                const QString& y = c == 0 ? b.code : b.name;
                return up ? x < y : y < x;
            });
        }
        for (const Row& r : rows)
            out.keys << r.id;
        return true;
    }
    std::shared_ptr<MemDataSet> readPage(const QVector<qint64>& keys) const override
    {
        auto set = std::make_shared<MemDataSet>();
        set->setFields({ QStringLiteral("id"), QStringLiteral("Code"), QStringLiteral("Name") });
        for (const Row& r : m_rows)
            if (keys.contains(r.id))
                set->appendRow({ r.id, r.code, r.name });
        set->setActive(true);
        return set;
    }
    qint64 rowKey(const MemDataSet& rows, int row) const override { return rows.value(row, 0).toLongLong(); }

private:
    struct Row {
        qint64 id;
        QString code;
        QString name;
    };
    QList<Row> m_rows;
};

void clickTitle(TListGrid& grid, int column)
{
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
}

} // namespace

class TestListGrid : public QObject
{
    Q_OBJECT
private slots:
    void titleClickSorts()
    {
        MemoryRows rows;
        TListGrid grid;
        grid.setPagedModel(&rows);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.columnWidth(1), 140);
        // First click up, the next one down, another title up again.
        clickTitle(grid, 0);
        QCOMPARE(rows.text(0, 0), QStringLiteral("C01"));
        clickTitle(grid, 0);
        QCOMPARE(rows.text(0, 0), QStringLiteral("C05"));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        clickTitle(grid, 1);
        QCOMPARE(rows.sortColumn(), 1);
        QCOMPARE(rows.sortOrder(), Qt::AscendingOrder);
        // A title that does not sort keeps the order and its marker.
        grid.setUnsortedColumn(0);
        clickTitle(grid, 0);
        QCOMPARE(rows.sortColumn(), 1);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    void cellButtons_data()
    {
        QTest::addColumn<QList<TCellButtonDelegate::Look>>("looks");
        QTest::newRow("company button") << QList<TCellButtonDelegate::Look> { TCellButtonDelegate::Look::Ellipsis };
        QTest::newRow("follow-up buttons")
            << QList<TCellButtonDelegate::Look> { TCellButtonDelegate::Look::Plus, TCellButtonDelegate::Look::Sheet };
    }
    void cellButtons()
    {
        QFETCH(QList<TCellButtonDelegate::Look>, looks);
        MemoryRows rows;
        TListGrid grid;
        grid.setPagedModel(&rows);
        grid.setCellButtons(0, looks);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicked(&grid, &TListGrid::cellButtonClicked);
        // Data row 1 lies under the detail row of data row 0.
        rows.setExpandedRow(0);
        const int count = int(looks.size());
        for (int b = 0; b < count; ++b) {
            const QRect cell = grid.visualRect(rows.index(rows.gridRow(1), 0));
            QTest::mouseClick(
                grid.viewport(), Qt::LeftButton, {}, TCellButtonDelegate::buttonRect(cell, b, count).center());
            QCOMPARE(clicked.size(), b + 1);
            QCOMPARE(clicked.last(), (QVariantList { 1, 0, b }));
        }
        // The text beside the buttons and the detail row carry none.
        const QRect cell = grid.visualRect(rows.index(rows.gridRow(1), 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 4, cell.center().y()));
        QCOMPARE(grid.selectedDataRows(), QList<int> { 1 });
        const QRect detail = grid.visualRect(rows.index(1, 0));
        QTest::mouseClick(
            grid.viewport(), Qt::LeftButton, {}, TCellButtonDelegate::buttonRect(detail, 0, count).center());
        QCOMPARE(clicked.size(), count);
    }

    void layoutByField()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("gridfile.ini"));
        {
            MemoryRows rows;
            TListGrid grid;
            grid.setPagedModel(&rows);
            grid.horizontalHeader()->moveSection(1, 0);
            grid.setColumnWidth(0, 77);
            grid.setFieldVisible(QStringLiteral("name"), false);
            rows.sortByColumn(0, Qt::DescendingOrder);
            grid.saveLayout(ini, QStringLiteral("Companies"));
        }
        MemoryRows rows;
        TListGrid grid;
        grid.setPagedModel(&rows);
        grid.restoreLayout(ini, QStringLiteral("Companies"));
        QCOMPARE(grid.horizontalHeader()->visualIndex(1), 0);
        QCOMPARE(grid.columnWidth(0), 77);
        // The marker is the next search's order; the rows shown stay.
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(rows.sortColumn(), 0);
        QCOMPARE(rows.text(1, 0), QStringLiteral("C01"));
        rows.reopen();
        QCOMPARE(rows.text(1, 0), QStringLiteral("C04"));
        QCOMPARE(rows.text(4, 0), QStringLiteral("C01"));
        // A hidden column comes back at the width it had.
        grid.setFieldVisible(QStringLiteral("Name"), false);
        grid.setFieldVisible(QStringLiteral("Name"), true);
        QCOMPARE(grid.columnWidth(1), 140);
        QVERIFY(grid.isFieldVisible(QStringLiteral("NAME")));
    }
};

QTEST_MAIN(TestListGrid)
#include "tst_listgrid.moc"
