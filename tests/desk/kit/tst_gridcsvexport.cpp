// The grid-to-CSV export shared by the query screens: the file name rule,
// quoting of values with commas, quotes and line breaks, GBK and CR LF
// without a byte-order mark, the header from the visible field-bound
// columns in the order the user arranged them, rows in the view's order
// without detail rows, an existing file replaced, an unwritable file
// reported without a log row, and the whole command with its log row.
#include "core/db/DBModal.h"
#include "desk/kit/GridCsvExport.h"
#include "platform/TextCodec.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace
{

/// A small result: fields PModel, PCostPrice, PMemo and one column bound to
/// no field; the third row is a detail row.
class ResultModel : public QStandardItemModel
{
public:
    ResultModel()
        : QStandardItemModel(4, 4)
    {
        // The captions differ from the field names, so a header checked against 型号 shows that the
        // exporter took the caption and not PModel.
        const QStringList captions { QStringLiteral("型号"), QStringLiteral("进价"), QStringLiteral("备注"),
            QStringLiteral("按钮") };
        setHorizontalHeaderLabels(captions);
        // The values are chosen for the quoting rules: a comma, embedded quotes and a CR LF inside
        // a field. The blank third entry keeps the detail row's place in the model.
        const QList<QStringList> rows { { QStringLiteral("NE555"), QStringLiteral("1.5"), QStringLiteral("a,b") },
            { QStringLiteral("LM358"), QStringLiteral("2"), QStringLiteral("say \"hi\"") },
            { QString(), QString(), QString() },
            { QStringLiteral("电阻"), QStringLiteral("0.1"), QStringLiteral("two\r\nlines") } };
        // Only columns 0 to 2 get items. Column 3 stays empty and has nothing but its caption.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c)
                setItem(r, c, new QStandardItem(rows[r][c]));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == GridCsvExport::FieldNameRole) {
            static const QStringList fields { QStringLiteral("PModel"), QStringLiteral("PCostPrice"),
                QStringLiteral("PMemo"), QString() };
            // Column 3 gives an empty name, which marks it as bound to no field, so 按钮 is missing
            // from every exported header. A section past the end gives an empty name too.
            return fields.value(section);
        }
        // Only section 2 answers false, so a table taken from the four model rows has three
        // records.
        if (orientation == Qt::Vertical && role == GridCsvExport::RecordRowRole)
            return section != 2;
        return QStandardItemModel::headerData(section, orientation, role);
    }
    // Gives the price two texts, so that a test can tell which one was exported: row 0 shows "1.5
    // 元" but has the plain text "1.5". The qualified base calls bypass this override, so the
    // suffix never gets into the plain text.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The plain text of the price differs from what is shown.
        if (role == Qt::DisplayRole && index.column() == 1
            && !QStandardItemModel::data(index, role).toString().isEmpty())
            return QStandardItemModel::data(index, role).toString() + QStringLiteral(" 元");
        if (role == GridCsvExport::PlainTextRole)
            return QStandardItemModel::data(index, Qt::DisplayRole);
        return QStandardItemModel::data(index, role);
    }
};

// A file that cannot be opened reads as empty, so a comparison with non-empty expected bytes still
// fails the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// The cases go from the pure text rules, through the table taken from a view and the bytes on
// disk, to the whole command. Each slot ending in _data supplies the rows for the slot of the same
// name without that ending.
class TestGridCsvExport : public QObject
{
    Q_OBJECT

private slots:
    // An extension counts from two letters up: "a.cs" is kept, while "stock.c" and "stock." get
    // .CSV added after what is already there, giving "stock.c.CSV" and "stock..CSV".
    void fileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << QStringLiteral("/tmp/stock") << QStringLiteral("/tmp/stock.CSV");
        QTest::newRow("dot and one letter") << QStringLiteral("/tmp/stock.c") << QStringLiteral("/tmp/stock.c.CSV");
        QTest::newRow("trailing dot") << QStringLiteral("/tmp/stock.") << QStringLiteral("/tmp/stock..CSV");
        QTest::newRow("two letters") << QStringLiteral("/tmp/a.cs") << QStringLiteral("/tmp/a.cs");
        QTest::newRow("txt unchanged") << QStringLiteral("/tmp/stock.txt") << QStringLiteral("/tmp/stock.txt");
        QTest::newRow("csv unchanged") << QStringLiteral("/tmp/stock.csv") << QStringLiteral("/tmp/stock.csv");
        // The dot must be looked for in the last part of the path only; otherwise "dir/stock"
        // would pass for a long extension and the file would get none.
        QTest::newRow("dot in folder only")
            << QStringLiteral("/tmp/x.dir/stock") << QStringLiteral("/tmp/x.dir/stock.CSV");
    }
    void fileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(GridCsvExport::csvFileName(chosen), written);
    }

    void line_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringList { QStringLiteral("a"), QStringLiteral("b") } << QStringLiteral("a,b");
        // Two empty fields give one separator and no quotes, so the number of columns can still be
        // read from the line.
        QTest::newRow("empty fields") << QStringList { QString(), QString() } << QStringLiteral(",");
        QTest::newRow("comma") << QStringList { QStringLiteral("a,b"), QStringLiteral("c") }
                               << QStringLiteral("\"a,b\",c");
        // A quote inside a field is doubled and the whole field is wrapped: 5" reel becomes "5""
        // reel".
        QTest::newRow("quote") << QStringList { QStringLiteral("5\" reel") } << QStringLiteral("\"5\"\" reel\"");
        QTest::newRow("line break") << QStringList { QStringLiteral("x\ny") } << QStringLiteral("\"x\ny\"");
        QTest::newRow("carriage return") << QStringList { QStringLiteral("x\ry") } << QStringLiteral("\"x\ry\"");
        QTest::newRow("spaces as they are") << QStringList { QStringLiteral(" a ") } << QStringLiteral(" a ");
    }
    void line()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, line);
        QCOMPARE(GridCsvExport::csvLine(fields), line);
    }

    void gridAsTheUserSeesIt()
    {
        ResultModel model;
        QTableView view;
        view.setModel(&model);
        // moveSection takes visual positions, setColumnHidden a logical column. After the move the
        // visual order is 2, 0, 1, 3; hiding column 1 and dropping the unbound column 3 leaves 2,
        // 0.
        view.horizontalHeader()->moveSection(2, 0); // 备注 first
        view.setColumnHidden(1, true); // no cost price for this user
        const GridCsvExport::GridTable t = GridCsvExport::tableOf(&view);
        QCOMPARE(t.header, (QStringList { QStringLiteral("备注"), QStringLiteral("型号") }));
        QCOMPARE(t.rowCount, 3);
        QCOMPARE(t.row(0), (QStringList { QStringLiteral("a,b"), QStringLiteral("NE555") }));
        // Row numbers of the table count records, not model rows: record 2 is model row 3, because
        // the detail row at 2 is skipped.
        QCOMPARE(t.row(2), (QStringList { QStringLiteral("two\r\nlines"), QStringLiteral("电阻") }));
    }

    void fileBytes()
    {
        QTemporaryDir dir;
        ResultModel model;
        QTableView view;
        view.setModel(&model);
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is far longer than the new, so any of it left behind the new text would
        // break the byte comparison.
        old.write(QByteArray(100000, 'x'));
        old.close();
        QString error;
        QVERIFY(GridCsvExport::writeCsv(path, GridCsvExport::tableOf(&view), &error));
        // The price is written as 1.5 without the unit shown in the grid. The last record ends
        // with CR LF too, and the line break inside the quoted field is kept as it is.
        const QByteArray expected = platform::toAnsi(QStringLiteral("型号,进价,备注\r\n"
                                                                    "NE555,1.5,\"a,b\"\r\n"
                                                                    "LM358,2,\"say \"\"hi\"\"\"\r\n"
                                                                    "电阻,0.1,\"two\r\nlines\"\r\n"));
        QCOMPARE(readAll(path), expected);
        QVERIFY(!readAll(path).startsWith("\xEF\xBB\xBF"));
        // Both sides of the comparison above may go through the same conversion, so equality alone
        // would not prove the encoding. This pins the actual bytes.
        QVERIFY(expected.contains("\xD0\xCD\xBA\xC5")); // 型号 in GBK
    }

    void unwritableFileKeepsNothingHalf()
    {
        ResultModel model;
        QTableView view;
        view.setModel(&model);
        QString error;
        QVERIFY(!GridCsvExport::writeCsv(
            QStringLiteral("/nonexistent-folder/out.csv"), GridCsvExport::tableOf(&view), &error));
        QVERIFY(!error.isEmpty());
    }

    void cancelledProgressLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        GridCsvExport::GridTable t;
        t.header = { QStringLiteral("a") };
        t.rowCount = 5000;
        t.row = [](int i) { return QStringList { QString::number(i) }; };
        // Preset to a non-empty text, so the check below proves that a cancelled export clears the
        // message. That is how a caller tells a cancel from a failure, which returns false as well
        // but with a text.
        QString error = QStringLiteral("unset");
        // The callback refuses to go on once 1000 of the 5000 rows are done, so the export stops
        // midway and the existing file must survive.
        QVERIFY(!GridCsvExport::writeCsv(path, t, &error, [](int done) { return done < 1000; }));
        QVERIFY(error.isEmpty());
        QCOMPARE(readAll(path), QByteArray("old"));
    }

    void command()
    {
        TestDb db(DbBackend::SQLite);
        REQUIRE_DB(db);
        auto module = db.connect();
        QTemporaryDir dir;
        ResultModel model;
        QTableView view;
        view.setModel(&model);
        ModalScript modal;
        ScriptedAnswerer boxes;
        QString filter;
        const QString chosen = dir.filePath(QStringLiteral("stock"));
        // The handler stands in for the user at the save dialog. It captures locals by reference
        // and picks a name without extension, so the command itself has to apply the file name
        // rule.
        modal.on(QStringLiteral("SaveDialog1"), [&](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            filter = files->nameFilters().join(QLatin1Char(';'));
            files->selectFile(chosen);
            return int(QDialog::Accepted);
        });
        QVERIFY(
            GridCsvExport::exportGrid(nullptr, &view, QStringLiteral("CSV文件(*.csv)"), QStringLiteral("导出测试")));
        QCOMPARE(filter, QStringLiteral("CSV文件(*.csv)"));
        QVERIFY(QFile::exists(chosen + QStringLiteral(".CSV")));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("导出完毕") });
        QCOMPARE(logTexts(), QStringList { QStringLiteral("导出测试") });

        // Cancelled: nothing written, nothing logged.
        boxes.clear();
        // From here the same dialog is answered with a cancel. The boxes were cleared first, so
        // the message of the successful export cannot be mistaken for a new one.
        modal.on(QStringLiteral("SaveDialog1"), [](QDialog*) { return int(QDialog::Rejected); });
        QVERIFY(!GridCsvExport::exportGrid(nullptr, &view, QStringLiteral("CSV文件(*.csv)"), QStringLiteral("x")));
        QVERIFY(boxes.texts().isEmpty());

        // A file that cannot be written: "导出失败", no log row.
        modal.on(QStringLiteral("SaveDialog1"), [](QDialog* d) {
            qobject_cast<QFileDialog*>(d)->selectFile(QStringLiteral("/nonexistent-folder/out.csv"));
            return int(QDialog::Accepted);
        });
        QVERIFY(!GridCsvExport::exportGrid(nullptr, &view, QStringLiteral("CSV文件(*.csv)"), QStringLiteral("失败")));
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.texts().constFirst().startsWith(QStringLiteral("导出失败")));
        // Still only the first log row, which covers the cancelled run as well as the failed one.
        QCOMPARE(logTexts(), QStringList { QStringLiteral("导出测试") });

        // An empty grid asks for nothing.
        QStandardItemModel empty(0, 2);
        // Columns but no rows: the grid counts as empty by its records.
        view.setModel(&empty);
        const int asked = modal.count(QStringLiteral("SaveDialog1"));
        QVERIFY(!GridCsvExport::exportGrid(nullptr, &view, QStringLiteral("CSV文件(*.csv)"), QStringLiteral("x")));
        // An unchanged count shows that the command returned before opening the save dialog.
        QCOMPARE(modal.count(QStringLiteral("SaveDialog1")), asked);
    }
};

// The views and dialogs need a QApplication, which this main function creates. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestGridCsvExport)
#include "tst_gridcsvexport.moc"
