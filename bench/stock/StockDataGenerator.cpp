/*
 * Fills a benchmark database with reproducible customers, stock, sales, inquiries and purchases,
 * and gives the benchmark programs their common start: options, message boxes, connection strings
 * and a fresh PostgreSQL database. A generated row depends only on the seed, the sizes and its
 * index, so sales lines, inquiries and purchase lines recompute the stock line they refer to
 * instead of querying for it. Rows reach the database through insertRows, one transaction for each
 * table. The schema must exist before generating, and sampleKeywords needs the stock lines to be
 * in already.
 */
#include "StockDataGenerator.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/db/BulkRows.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbConnection.h"
#include "core/db/SqlDialect.h"
#include "platform/MessageBox.h"

#include <QDateTime>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>

namespace
{

// One SplitMix64 step. Unsigned arithmetic wraps by definition, and each stage can be reversed, so
// different inputs never give the same output. Changing a constant changes all generated data.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

/// A small deterministic stream of numbers for one row.
class RowRandom
{
public:
    // The salt keeps the streams of one seed apart: 1 for stock lines, 2 for part numbers, 3 for
    // the picks of sales lines and inquiries, 5 for purchase lines. Streams of different salts
    // cannot start alike while the index stays below 0x1000003 (16,777,219).
    RowRandom(unsigned seed, std::uint64_t salt, std::uint64_t index)
        : m_state(mix(mix(seed) ^ mix(salt * 0x1000003ULL + index)))
    {
    }
    // The output is also the next state, so a value depends on how many were drawn before it. An
    // extra draw in the middle of a row changes all fields after it.
    std::uint64_t next() { return m_state = mix(m_state); }
    // Gives 0 to n - 1. n must be positive, since zero would divide by zero; this is why callers
    // wrap sizes in qMax(1, ...).
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
    // always below 1.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }

private:
    std::uint64_t m_state;
};

// Entries of these tables are drawn by position, so adding, removing or moving one changes the
// data for the same seed.
const char* const kPrefixes[] = { "STM32F", "STM32L", "STM8S", "GD32F", "LM", "NE", "TL", "74HC", "74LVC", "SN74",
    "AT24C", "ATMEGA", "PIC16F", "PIC18F", "MAX", "AD", "ADS", "LT", "LTC", "TPS", "OPA", "IRF", "BSS", "BAT", "1N",
    "GRM188", "CL10", "RC0603", "ESP32", "CC", "NRF52", "MCP", "PCA", "TXS", "XC6206", "EP4CE", "W25Q", "IS62", "MT41K",
    "SI", "FDN", "AO", "BC", "MMBT", "SS", "SMBJ", "UCC", "DRV", "INA", "LMV", "TLV", "RT", "MP", "SY", "AP", "XL",
    "CH340", "HT", "CS", "ES" };
// The empty entry stands three times among thirty, so about one part number in ten has no suffix.
const char* const kSuffixes[]
    = { "", "", "", "DR", "DBR", "N", "P", "T", "C8T6", "RBT6", "VET6", "CBT6", "-TR", "/NOPB", "_R", "IDR", "AIDBVR",
          "G4", "ACSE", "-I/SO", "ZT", "LT1", "F", "B", "MX", "SOT23", "PBF", "E3", "A", "Q1" };
const char* const kBrands[] = { "TI", "ST", "NXP", "ADI", "MAXIM", "ON", "VISHAY", "INFINEON", "MICROCHIP", "RENESAS",
    "ROHM", "TOSHIBA", "MURATA", "SAMSUNG", "YAGEO", "WINBOND", "ISSI", "MICRON", "ESPRESSIF", "NORDIC", "GIGADEVICE",
    "WCH", "DIODES", "NEXPERIA" };
const char* const kPackages[] = { "SOP8", "SOT23", "SOT23-5", "QFN32", "LQFP48", "LQFP64", "LQFP100", "TSSOP14", "DIP8",
    "SOIC16", "0603", "0805", "TO220", "BGA", "SMA", "SMB" };
// Indexed with i % 4 when the stock is written, so it must keep at least four entries.
const char* const kUnits[] = { "PCS", "个", "只", "盘" };

struct StockRow {
    QString guid, model, brand, year, package, location, code, memo, replace;
    double quantity = 0, cost = 0, price = 0;
};

// Makes a GUID from a kind letter and a row number, so a child row can rebuild its parent's GUID
// without a lookup. The kind must be a hex digit. The number fills seven hex digits, so GUIDs of
// one kind stay distinct below 0x10000000 rows: kind A with n = 255 starts
// {A00000FF-0000-4000-8000-, and the tail comes from mix.
QString guidText(char kind, std::uint64_t n)
{
    return QStringLiteral("{%1%2-0000-4000-8000-%3}")
        .arg(QLatin1Char(kind))
        .arg(n % 0x10000000ULL, 7, 16, QLatin1Char('0'))
        .arg(mix(n) % 0x1000000000000ULL, 12, 16, QLatin1Char('0'))
        .toUpper();
}

// One part for 2.5 stock lines, so 1,000,000 lines share 400,000 parts. Never below 1, because the
// result serves as a bound for drawing.
int partCount(const StockDataSizes& sizes)
{
    return qMax(1, int(sizes.stockLines / 2.5));
}

/// Stock line `i`, the same for the same seed.
StockRow stockRow(unsigned seed, const StockDataSizes& sizes, int i)
{
    RowRandom r(seed, 1, std::uint64_t(i));
    // Popular parts are held on many lines (brands, places, suppliers).
    const double u = r.unit();
    // Squaring u favours low part indexes: with 400,000 parts, u = 0.5 gives part 100,000, so half
    // of the lines fall on the first quarter of the parts.
    const int part = int(partCount(sizes) * u * u);
    StockRow row;
    row.guid = guidText('A', std::uint64_t(i));
    // The part number comes from the part's own stream, so all lines of one part carry the same
    // text, while brand, year and package are drawn for each line.
    row.model = generatedPartNumber(seed, part);
    row.brand = QLatin1String(kBrands[r.below(int(std::size(kBrands)))]);
    row.year = QString::number(2015 + r.below(10));
    row.package = QLatin1String(kPackages[r.below(int(std::size(kPackages)))]);
    // Places run from A00 to Z99.
    row.location = QStringLiteral("%1%2").arg(QChar(u'A' + r.below(26))).arg(r.below(100), 2, 10, QLatin1Char('0'));
    // Codes start at S0001 and end at the number of companies, the same codes the Customer rows
    // get, so a line's supplier can be found there.
    row.code = QStringLiteral("S%1").arg(1 + r.below(qMax(1, sizes.companies)), 4, 10, QLatin1Char('0'));
    row.quantity = double(r.below(100000));
    // Costs run from 0 to 99.999 in steps of a thousandth.
    row.cost = double(r.below(100000)) / 1000.0;
    row.price = row.cost * 1.2;
    row.memo = r.below(4) == 0 ? QStringLiteral("原装现货") : QString();
    // About one line in ten names a replacement. This draw stays last because the second one is
    // made only sometimes and would shift any field drawn after it.
    if (r.below(10) == 0)
        row.replace = generatedPartNumber(seed, r.below(partCount(sizes)));
    return row;
}

/// Inserts `count` rows of `columns` in one transaction, a thousand rows
/// at a time; `values(i)` gives row i.
void insertRows(DbConnection& connection, const QString& table, const QList<BulkRows::Column>& columns, int count,
    const std::function<QVariantList(int)>& values)
{
    // A count of zero is a normal call, used for tables a benchmark leaves empty; no transaction
    // is opened then.
    if (count <= 0)
        return;
    // All chunks share one transaction, so the table is committed once, when its last row is in.
    DbTransaction transaction(connection);
    constexpr int chunk = 1000;
    // Only one chunk of rows is held in memory at a time: a count of 2500 is sent as 1000, 1000
    // and 500.
    for (int from = 0; from < count; from += chunk) {
        QList<QVariantList> rows;
        for (int i = from; i < qMin(from + chunk, count); ++i)
            rows << values(i);
        QString error;
        // A negative result means failure. The table name is added because one generating call
        // fills several tables.
        if (BulkRows::insert(connection, table, columns, rows, &error) < 0)
            throw DbError(error + QStringLiteral(" (") + table + QLatin1Char(')'));
    }
    if (!transaction.commit())
        throw DbError(connection.lastError());
}

} // namespace

// Gives the part number for an index: a prefix, two to five digits and a suffix that may be empty.
// The same seed and index give the same text, but two indexes may happen to give equal texts.
QString generatedPartNumber(unsigned seed, int index)
{
    RowRandom r(seed, 2, std::uint64_t(index));
    const QString prefix = QLatin1String(kPrefixes[r.below(int(std::size(kPrefixes)))]);
    const int digits = 2 + r.below(4);
    QString number;
    for (int d = 0; d < digits; ++d)
        number += QChar(u'0' + r.below(10));
    const QString suffix = QLatin1String(kSuffixes[r.below(int(std::size(kSuffixes)))]);
    return prefix + number + suffix;
}

// Each table is committed on its own, so a failure part way throws with the earlier tables already
// filled. Meant for a newly created schema: a second call with the same seed would repeat the same
// GUIDs.
void generateStockData(DbConnection& connection, const StockDataSizes& sizes, unsigned seed)
{
    // A fixed start instead of the current time, so the dates are the same whenever the data is
    // made.
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));

    // In each insertRows call the column list and the values returned for a row pair up by
    // position, so a change to one needs the same change in the other.
    insertRows(connection, QStringLiteral("Customer"),
        { { QStringLiteral("customerguid"), BulkRows::Type::Text },
            { QStringLiteral("companyname"), BulkRows::Type::Text },
            { QStringLiteral("companycode"), BulkRows::Type::Text }, { QStringLiteral("phone"), BulkRows::Type::Text },
            { QStringLiteral("linkman"), BulkRows::Type::Text },
            { QStringLiteral("customertype"), BulkRows::Type::Int },
            { QStringLiteral("issecrecy"), BulkRows::Type::Int }, { QStringLiteral("adduserid"), BulkRows::Type::Int },
            { QStringLiteral("addusername"), BulkRows::Type::Text },
            { QStringLiteral("createtime"), BulkRows::Type::DateTime },
            { QStringLiteral("updatetime"), BulkRows::Type::DateTime },
            { QStringLiteral("updateuserid"), BulkRows::Type::Int } },
        sizes.companies, [&](int i) {
            // Of ten customers in a row, six get type 2, three get type 1 and one gets type 3.
            const int type = i % 10 < 6 ? 2 : (i % 10 < 9 ? 1 : 3);
            return QVariantList { guidText('C', std::uint64_t(i)), QStringLiteral("深圳电子%1有限公司").arg(i),
                QStringLiteral("S%1").arg(i + 1, 4, 10, QLatin1Char('0')), QStringLiteral("0755-%1").arg(80000000 + i),
                QStringLiteral("联系人%1").arg(i), type, 0, 1, QStringLiteral("admin"), base, base, 1 };
        });

    // The lines go in by rising index, and sampleKeywords relies on the ICIDs then running from 1
    // without gaps.
    insertRows(connection, QStringLiteral("ic"),
        { { QStringLiteral("icguid"), BulkRows::Type::Text }, { QStringLiteral("pmodel"), BulkRows::Type::Text },
            { QStringLiteral("pproductor"), BulkRows::Type::Text },
            { QStringLiteral("pproductdate"), BulkRows::Type::Text },
            { QStringLiteral("ppackage"), BulkRows::Type::Text },
            { QStringLiteral("pquantity"), BulkRows::Type::Float },
            { QStringLiteral("pcostprice"), BulkRows::Type::Float },
            { QStringLiteral("pprice"), BulkRows::Type::Float },
            { QStringLiteral("storelocation"), BulkRows::Type::Text },
            { QStringLiteral("marking"), BulkRows::Type::Text }, { QStringLiteral("pmemo"), BulkRows::Type::Text },
            { QStringLiteral("description"), BulkRows::Type::Text },
            { QStringLiteral("packaging"), BulkRows::Type::Text },
            { QStringLiteral("companycode"), BulkRows::Type::Text }, { QStringLiteral("punit"), BulkRows::Type::Text },
            { QStringLiteral("warnquantity"), BulkRows::Type::Float },
            { QStringLiteral("adduserid"), BulkRows::Type::Int },
            { QStringLiteral("updateuserid"), BulkRows::Type::Int },
            { QStringLiteral("updatetime"), BulkRows::Type::DateTime },
            { QStringLiteral("replacemodel"), BulkRows::Type::Text } },
        sizes.stockLines, [&](int i) {
            const StockRow s = stockRow(seed, sizes, i);
            // updatetime grows by a second a line, so sorting by it has no ties. The user who
            // updated cycles through 1 to 3.
            return QVariantList { s.guid, s.model, s.brand, s.year, s.package, s.quantity, s.cost, s.price, s.location,
                QString(), s.memo, QString(), QStringLiteral("REEL"), s.code, QLatin1String(kUnits[i % 4]), 0.0, 1,
                1 + i % 3, base.addSecs(i), s.replace };
        });

    // One order for five lines, but at least 1 because the lines below divide by it. With no sales
    // lines the insert asks for 0 rows, so no empty order is left.
    const int headers = qMax(1, sizes.salesLines / 5);
    insertRows(connection, QStringLiteral("SalesOrder"),
        { { QStringLiteral("salesorderguid"), BulkRows::Type::Text },
            { QStringLiteral("ordercode"), BulkRows::Type::Text },
            { QStringLiteral("companycode"), BulkRows::Type::Text },
            { QStringLiteral("orderdate"), BulkRows::Type::DateTime },
            { QStringLiteral("adduserid"), BulkRows::Type::Int },
            { QStringLiteral("addusername"), BulkRows::Type::Text },
            { QStringLiteral("createtime"), BulkRows::Type::DateTime } },
        sizes.salesLines > 0 ? headers : 0, [&](int i) {
            // The date in the code stays within 1 to 28 January, so it is always a real day, and
            // it does not follow orderdate: i = 30 gives CK202401030030 with an order date of 31
            // January. Codes repeat only after 70,000 orders.
            return QVariantList { guidText('D', std::uint64_t(i)),
                QStringLiteral("CK%1%2").arg(20240101 + i % 28).arg(i % 10000, 4, 10, QLatin1Char('0')),
                QStringLiteral("S%1").arg(1 + i % qMax(1, sizes.companies), 4, 10, QLatin1Char('0')),
                base.addDays(i % 365), 1, QStringLiteral("admin"), base.addDays(i % 365) };
        });

    // Picks a stock line by chance and computes it again from its index, so the row matches one in
    // ic without a query.
    const auto anyLine = [&](int i) {
        RowRandom r(seed, 3, std::uint64_t(i));
        return stockRow(seed, sizes, r.below(qMax(1, sizes.stockLines)));
    };
    insertRows(connection, QStringLiteral("SalesOrderDetail"),
        { { QStringLiteral("salesorderdetailguid"), BulkRows::Type::Text },
            { QStringLiteral("pmodel"), BulkRows::Type::Text }, { QStringLiteral("pproductor"), BulkRows::Type::Text },
            { QStringLiteral("pproductdate"), BulkRows::Type::Text },
            { QStringLiteral("ppackage"), BulkRows::Type::Text }, { QStringLiteral("punit"), BulkRows::Type::Text },
            { QStringLiteral("pquantity"), BulkRows::Type::Float },
            { QStringLiteral("pcostprice"), BulkRows::Type::Float },
            { QStringLiteral("pprice"), BulkRows::Type::Float },
            { QStringLiteral("storelocation"), BulkRows::Type::Text },
            { QStringLiteral("companycode"), BulkRows::Type::Text },
            { QStringLiteral("salesorderguid"), BulkRows::Type::Text } },
        sizes.salesLines, [&](int i) {
            const StockRow s = anyLine(i);
            return QVariantList { guidText('E', std::uint64_t(i)), s.model, s.brand, s.year, s.package,
                QStringLiteral("PCS"), double(1 + i % 500), s.cost, s.price, s.location, s.code,
                guidText('D', std::uint64_t(i % headers)) };
        });
    insertRows(connection, QStringLiteral("QuotePrice"),
        { { QStringLiteral("quotepriceguid"), BulkRows::Type::Text },
            { QStringLiteral("pmodel"), BulkRows::Type::Text }, { QStringLiteral("pproductor"), BulkRows::Type::Text },
            { QStringLiteral("pproductdate"), BulkRows::Type::Text },
            { QStringLiteral("ppackage"), BulkRows::Type::Text },
            { QStringLiteral("pquantity"), BulkRows::Type::Float },
            { QStringLiteral("companycode"), BulkRows::Type::Text },
            { QStringLiteral("adduserid"), BulkRows::Type::Int },
            { QStringLiteral("addusername"), BulkRows::Type::Text },
            { QStringLiteral("createtime"), BulkRows::Type::DateTime },
            { QStringLiteral("updateuserid"), BulkRows::Type::Int },
            { QStringLiteral("updatetime"), BulkRows::Type::DateTime },
            { QStringLiteral("finished"), BulkRows::Type::Int }, { QStringLiteral("quotetype"), BulkRows::Type::Int } },
        sizes.inquiries, [&](int i) {
            // The index continues after those of the sales lines, so inquiries make picks of their
            // own instead of repeating the sales lines' parts.
            const StockRow s = anyLine(sizes.salesLines + i);
            // Quantities are whole hundreds from 100 to 5000. Each third inquiry is finished, the
            // quote type alternates between 1 and 2, and a later row has a later time.
            return QVariantList { guidText('F', std::uint64_t(i)), s.model, s.brand, s.year, s.package,
                double(100 * (1 + i % 50)), s.code, 1, QStringLiteral("admin"), base.addSecs(i), 1, base.addSecs(i),
                i % 3 == 0 ? 1 : 0, 1 + i % 2 };
        });
}

// Separate from generateStockData, so only a benchmark that needs purchases pays for them. Pass
// the same seed and sizes as there, or the lines will name parts that are not in stock.
void generatePurchaseOrders(DbConnection& connection, const StockDataSizes& sizes, int lines, unsigned seed)
{
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    const int headers = qMax(1, lines / 5);
    insertRows(connection, QStringLiteral("InStockOrder"),
        { { QStringLiteral("instockguid"), BulkRows::Type::Text },
            { QStringLiteral("ordercode"), BulkRows::Type::Text },
            { QStringLiteral("companycode"), BulkRows::Type::Text },
            { QStringLiteral("companyname"), BulkRows::Type::Text },
            { QStringLiteral("instockdate"), BulkRows::Type::DateTime },
            { QStringLiteral("buyerusername"), BulkRows::Type::Text },
            { QStringLiteral("paystatus"), BulkRows::Type::Int }, { QStringLiteral("adduserid"), BulkRows::Type::Int },
            { QStringLiteral("addusername"), BulkRows::Type::Text },
            { QStringLiteral("createtime"), BulkRows::Type::DateTime } },
        lines > 0 ? headers : 0, [&](int i) {
            const int supplier = 1 + i % qMax(1, sizes.companies);
            // Spreads the orders evenly over 365 days: of 200 orders, number 100 comes 182.5 days
            // after the start. The product needs 64 bits, since a 32-bit int would overflow from i
            // = 69 on.
            const QDateTime created = base.addSecs(qint64(i) * 365 * 86400 / headers);
            // The order code carries the creation date, so code and date agree here.
            return QVariantList { guidText('B', std::uint64_t(i)),
                QStringLiteral("RK%1%2")
                    .arg(created.date().toString(QStringLiteral("yyyyMMdd")))
                    .arg(i % 10000, 4, 10, QLatin1Char('0')),
                QStringLiteral("S%1").arg(supplier, 4, 10, QLatin1Char('0')),
                QStringLiteral("深圳电子%1有限公司").arg(supplier), created, QStringLiteral("admin"), 1 + i % 3, 1,
                QStringLiteral("admin"), created };
        });
    insertRows(connection, QStringLiteral("InStockOrderDetail"),
        { { QStringLiteral("instockdetailguid"), BulkRows::Type::Text },
            { QStringLiteral("pmodel"), BulkRows::Type::Text }, { QStringLiteral("pproductor"), BulkRows::Type::Text },
            { QStringLiteral("pproductdate"), BulkRows::Type::Text },
            { QStringLiteral("ppackage"), BulkRows::Type::Text },
            { QStringLiteral("pquantity"), BulkRows::Type::Float },
            { QStringLiteral("pcostprice"), BulkRows::Type::Float },
            { QStringLiteral("pprice"), BulkRows::Type::Float }, { QStringLiteral("payamount"), BulkRows::Type::Float },
            { QStringLiteral("paytaxamount"), BulkRows::Type::Float },
            { QStringLiteral("storelocation"), BulkRows::Type::Text },
            { QStringLiteral("companycode"), BulkRows::Type::Text },
            { QStringLiteral("instockguid"), BulkRows::Type::Text } },
        lines, [&](int i) {
            RowRandom r(seed, 5, std::uint64_t(i));
            const StockRow s = stockRow(seed, sizes, r.below(qMax(1, sizes.stockLines)));
            const double quantity = double(1 + i % 500);
            return QVariantList { guidText('2', std::uint64_t(i)), s.model, s.brand, s.year, s.package, quantity,
                s.cost, s.price, quantity * s.cost, quantity * s.cost * 1.17, s.location, s.code,
                guidText('B', std::uint64_t(i / 5)) };
        });
}

// Fills three lists in step: entry i of exact, prefix and contains comes from the same stock line.
// They may hold fewer than count entries, so callers should go by their size.
StockKeywords sampleKeywords(DbConnection& connection, int count, unsigned seed)
{
    // The lines are numbered 1..n in insert order; sample by number.
    QSqlQuery q(connection.database());
    // An empty table still returns one row, holding null; that reads as 0 and keeps the loop below
    // from starting.
    if (!q.exec(QStringLiteral("select max(ICID) from ic")) || !q.next())
        throw DbError(q.lastError().text());
    const int lines = q.value(0).toInt();
    // Ends the select before the queries for single lines start on the same connection.
    q.finish();
    StockKeywords k;
    // The standard fixes this generator's output, and plain remainders are used on it below, so a
    // seed picks the same lines with any standard library.
    std::mt19937 random(seed);
    // At most twenty tries for each keyword wanted, so a table of mostly short part numbers cannot
    // keep the loop running for ever.
    for (int attempt = 0; k.exact.size() < count && lines > 0 && attempt < count * 20; ++attempt) {
        QSqlQuery one(connection.database());
        one.prepare(QStringLiteral("select PModel from ic where ICID = ?"));
        one.addBindValue(1 + int(random() % unsigned(lines)));
        if (!one.exec() || !one.next())
            continue;
        const QString model = one.value(0).toString();
        // A piece is at most six characters long, so seven or more leave at least one start
        // position after the first character; a shorter model could make the divisor below zero.
        if (model.size() < 7)
            continue;
        const int length = 3 + int(random() % 4);
        k.exact << model;
        k.prefix << model.left(qMin(length, int(model.size())));
        // Starts between 1 and size - length, so the piece never begins the model and always fits
        // whole: with size 7 and length 4 it starts at 1, 2 or 3.
        const int from = 1 + int(random() % unsigned(model.size() - length));
        k.contains << model.mid(from, length);
    }
    return k;
}

// Runs one statement on the server's postgres database, since a database cannot be dropped over a
// connection to itself. On failure it returns false and writes the reason to error, which must not
// be null.
bool benchPgAdmin(int port, const QString& sql, QString* error)
{
    const QString name = QStringLiteral("sd_bench_admin");
    bool ok = false;
    {
        // The block destroys the query and the database handle before removeDatabase is called; Qt
        // warns that the connection is still in use if either is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(QStringLiteral("sdtest"));
        db.setPassword(QStringLiteral("sdtest"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                *error = q.lastError().text();
            db.close();
        } else {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void benchProgramSetup()
{
    // Prints message boxes to stderr and answers Ok, so an unattended run never waits for a click.
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& r) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(r.caption), qPrintable(r.text));
        return QMessageBox::Ok;
    });
    // Code that stamps rows with the current user reads these globals, so they must be set before
    // the first order is built.
    CurUserID = 1;
    CurUserName = QStringLiteral("admin");
    CurUserType = 1;
    MySellSign = QStringLiteral("CK");
}

// True means that the option's name matched, not that its value was good: text that is not a
// number gives 0. The value must follow an equals sign in the same argument.
bool benchIntOption(const QString& arg, const char* name, int* value)
{
    const QString prefix = QStringLiteral("--%1=").arg(QLatin1String(name));
    if (!arg.startsWith(prefix))
        return false;
    *value = arg.mid(prefix.size()).toInt();
    return true;
}

bool benchReadArguments(
    int argc, char** argv, bool* sqlite, bool* pg, int* pgPort, const std::function<bool(const QString&)>& own)
{
    // Collects what the benchmark library is to see. The program name stays first, as the library
    // skips that entry.
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // The shared option is tried first, then the program's own; own may be empty and is tested
        // before the call.
        if (benchIntOption(a, "pg-port", pgPort) || (own && own(a)))
            continue;
        if (a == QLatin1String("--no-pg"))
            *pg = false;
        else if (a == QLatin1String("--no-sqlite"))
            *sqlite = false;
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    // Initialize takes out the flags it knows and lowers restCount, so anything left is a mistyped
    // option. It is reported, and the false result makes the program stop.
    benchmark::Initialize(&restCount, rest.data());
    return !benchmark::ReportUnrecognizedArguments(restCount, rest.data());
}

QString benchSqliteConnection(const QString& file)
{
    // The path is quoted because it may hold characters that have a meaning in a connection
    // string.
    return QStringLiteral("Provider=sqlite;Initial Catalog=doVerud;Data Source=") + ConnectionString::quoteValue(file);
}

QString benchPgConnection(int port, const QString& name)
{
    return QStringLiteral("Provider=postgresql;User ID=sdtest;Password=sdtest;Initial Catalog=%1;"
                          "Data Source=127.0.0.1,%2")
        .arg(name)
        .arg(port);
}

// Lists the databases to run on, SQLite first. With both switched off it succeeds with an empty
// list; false means PostgreSQL was asked for but could not be made ready.
bool benchTargets(
    bool sqlite, bool pg, int pgPort, const QString& sqliteFile, const QString& pgName, QList<BenchTarget>* targets)
{
    if (sqlite)
        targets->append({ QStringLiteral("sqlite"), benchSqliteConnection(sqliteFile) });
    if (pg) {
        QString error;
        // Drops and creates the database now, so a server that cannot be reached ends the run
        // before any data is generated.
        if (!benchFreshPgDatabase(pgPort, pgName, &error)) {
            std::fprintf(stderr, "postgresql on 127.0.0.1:%d: %s\n", pgPort, qPrintable(error));
            return false;
        }
        targets->append({ QStringLiteral("postgresql"), benchPgConnection(pgPort, pgName) });
    }
    return true;
}

bool benchFreshPgDatabase(int port, const QString& name, QString* error)
{
    // Two calls, because PostgreSQL refuses both statements inside a transaction block; the second
    // runs only if the first succeeded. IF EXISTS lets a first run pass, and FORCE ends sessions
    // left open by an earlier one. The name is not quoted, so keep it to lower-case letters,
    // digits and underscores: the server folds capitals here but not when connecting.
    return benchPgAdmin(port, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), error)
        && benchPgAdmin(port, QStringLiteral("CREATE DATABASE %1").arg(name), error);
}

void benchDropPgDatabase(int port, const QString& name)
{
    // The error is dropped on purpose: a database that stays behind is removed by
    // benchFreshPgDatabase on the next run.
    QString error;
    benchPgAdmin(port, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), &error);
}
