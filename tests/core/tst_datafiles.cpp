// CSV export and the workbook and CSV import of the data module.
#include "core/CsvFile.h"
#include "core/DBModal.h"
#include "core/Errors.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString fixture(const QString& name)
{
    return qEnvironmentVariable("SD_SOURCE_DIR") + QStringLiteral("/tests/core/data/") + name;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT

private slots:
    void parseCsv_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("crlf") << "a,b\r\n1,2\r\n" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("lf, no last eol") << "a,b\n1,2" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("empty fields") << "a,,c\n,," << QList<QStringList>{{"a", "", "c"}, {"", "", ""}};
        QTest::newRow("quoted comma") << "\"x,y\",z" << QList<QStringList>{{"x,y", "z"}};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",1" << QList<QStringList>{{"say \"hi\"", "1"}};
        QTest::newRow("line break in quotes") << "\"a\r\nb\",c\r\n" << QList<QStringList>{{"a\r\nb", "c"}};
        QTest::newRow("blank lines skipped") << "a\r\n\r\nb\r\n" << QList<QStringList>{{"a"}, {"b"}};
        QTest::newRow("quote inside") << "ab\"c,d" << QList<QStringList>{{"ab\"c", "d"}};
    }
    void parseCsv()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        const auto parsed = CsvFile::parse(text);
        QCOMPARE(QList<QStringList>(parsed.begin(), parsed.end()), rows);
    }

    void importCsv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("gbk") << platform::toAnsi(QStringLiteral("型号,数量,备注\r\nLM358,100,现货\r\n"));
        QTest::newRow("utf8") << QStringLiteral("型号,数量,备注\nLM358,100,现货\n").toUtf8();
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("型号,数量,备注\nLM358,100,现货\n").toUtf8();
    }
    void importCsv()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("stock.csv")), bytes);
        writeFile(dir.filePath(QStringLiteral("other.csv")), "x,y\n1,2\n");
        TDataModule1 module;
        MemDataSet ds;
        QVERIFY(module.ImportCSV(dir.filePath(QStringLiteral("stock.csv")), ds));
        QCOMPARE(ds.fieldNames(), (QStringList{QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("备注")}));
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.AsString(QStringLiteral("型号")), QStringLiteral("LM358"));
        QCOMPARE(ds.AsInteger(QStringLiteral("数量")), 100);
        QCOMPARE(ds.AsString(QStringLiteral("备注")), QStringLiteral("现货"));

        QVERIFY(!module.ImportCSV(dir.filePath(QStringLiteral("missing.csv")), ds));
        QVERIFY(!module.lastImportError().isEmpty());
    }

    void importXls()
    {
        TDataModule1 module;
        MemDataSet ds;
        QVERIFY2(module.ImportXls(fixture(QStringLiteral("stock.xls")), ds), qPrintable(module.lastImportError()));
        // The first sheet in the workbook, whatever its name; blank titles get F<n>.
        QCOMPARE(ds.fieldNames(), (QStringList{QStringLiteral("PModel"), QStringLiteral("PQuantity"),
                                               QStringLiteral("备注"), QStringLiteral("F4"), QStringLiteral("F5")}));
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.AsString(QStringLiteral("PModel")), QStringLiteral("LM358DR"));
        QCOMPARE(ds.AsFloat(QStringLiteral("PQuantity")), 1200.0);
        QCOMPARE(ds.AsString(QStringLiteral("备注")), QStringLiteral("现货 原装"));
        ds.Next();
        QCOMPARE(ds.AsString(QStringLiteral("PModel")), QStringLiteral("NE555_P"));
        QCOMPARE(ds.AsFloat(QStringLiteral("PQuantity")), 2.5);
        QCOMPARE(ds.AsDateTime(QStringLiteral("F4")).date(), QDate(2026, 12, 17));
    }

    void importXlsFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("damaged") << fixture(QStringLiteral("damaged.xls"));
        QTest::newRow("missing") << fixture(QStringLiteral("missing.xls"));
        QTest::newRow("not a workbook") << fixture(QStringLiteral("make_fixtures.py"));
    }
    void importXlsFailures()
    {
        QFETCH(QString, file);
        TDataModule1 module;
        MemDataSet ds;
        QVERIFY(!module.ImportXls(file, ds));
        QVERIFY(!module.lastImportError().isEmpty());
        QVERIFY(ds.IsEmpty());
    }

    void exportCsv()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        TDataModule1 module;
        MemDataSet ds;
        ds.setFields({QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("备注")});
        ds.appendRow({QStringLiteral("LM358"), 12.5, QStringLiteral("现货, 原装")});
        ds.appendRow({QStringLiteral("NE555"), 3, QVariant()});
        ds.setActive(true);

        QVERIFY(module.ExportToCsv(QString(), ds, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(platform::fromAnsi(f.readAll()),
                 QStringLiteral("型号,数量,备注\r\nLM358,12.5,\"现货, 原装\"\r\nNE555,3,\r\n"));
        f.close();

        QVERIFY(module.ExportToCsv(QStringLiteral("Part,Qty,Memo"), ds, path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readLine().startsWith("Part,Qty,Memo"));
        f.close();

        // A round trip through the importer gives the same values.
        MemDataSet back;
        QVERIFY(module.ImportCSV(path, back));
        QCOMPARE(back.AsString(QStringLiteral("Memo")), QStringLiteral("现货, 原装"));

        QVERIFY_THROWS_EXCEPTION(AppError, module.ExportToCsv(QString(), ds, QStringLiteral("  ")));
        MemDataSet empty;
        empty.setFields({QStringLiteral("a")});
        const QString none = dir.filePath(QStringLiteral("none.csv"));
        try {
            module.ExportToCsv(QString(), empty, none);
            QFAIL("an empty data set must not be exported");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("没有符合条件的数据"));
        }
        QVERIFY(!QFile::exists(none));
        QVERIFY(!module.ExportToCsv(QString(), ds, dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
    }
};

QTEST_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
