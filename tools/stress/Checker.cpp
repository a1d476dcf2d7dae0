// The check after a stress run: the database against what every desk was
// told. An operation whose answer a killed desk never heard may have been
// stored or not; the check accepts either, but never half of one.
#include "Stress.h"

#include "core/DbConnection.h"
#include "core/DbQuery.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace Stress
{
namespace
{

enum class Outcome { Unknown, Stored, Refused };

struct Op {
    QJsonObject intent;
    Outcome outcome = Outcome::Unknown;
    QJsonObject told;
    QString kind() const { return intent.value(QStringLiteral("kind")).toString(); }
};

constexpr double kTolerance = 1e-6;

bool same(double a, double b, double tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance;
}

QHash<QString, Op> readLogs(const QString& folder)
{
    QHash<QString, Op> ops;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({ QStringLiteral("desk-*.log") }, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.size() < 3)
                continue;
            const QByteArray rest = line.mid(2);
            // A desk killed while writing leaves a torn last line: skipped.
            if (line.startsWith("I ")) {
                const QJsonObject op = QJsonDocument::fromJson(rest).object();
                if (!op.isEmpty())
                    ops[op.value(QStringLiteral("id")).toString()].intent = op;
            } else if (line.startsWith("C ")) {
                const qsizetype space = rest.indexOf(' ');
                Op& op = ops[QString::fromUtf8(space < 0 ? rest : rest.left(space))];
                op.outcome = Outcome::Stored;
                if (space >= 0)
                    op.told = QJsonDocument::fromJson(rest.mid(space + 1)).object();
            } else if (line.startsWith("F ")) {
                ops[QString::fromUtf8(rest)].outcome = Outcome::Refused;
            }
        }
    }
    // An answer whose intent line was torn cannot be judged; dropped.
    for (auto it = ops.begin(); it != ops.end();)
        it = it->intent.isEmpty() ? ops.erase(it) : std::next(it);
    return ops;
}

DbQuery read(DbConnection& c, const QString& sql)
{
    DbQuery q(&c);
    q.setSQL(sql);
    q.Open();
    return q;
}

/// Whether some of the unknown changes add up to `difference`.
bool reachable(double difference, const QList<double>& unknown)
{
    if (unknown.size() > 20) {
        double low = 0;
        double high = 0;
        for (double d : unknown)
            (d < 0 ? low : high) += d;
        return difference >= low - kTolerance && difference <= high + kTolerance;
    }
    for (quint32 mask = 0; mask < (1u << unknown.size()); ++mask) {
        double sum = 0;
        for (int i = 0; i < unknown.size(); ++i)
            if (mask & (1u << i))
                sum += unknown[i];
        if (same(sum, difference))
            return true;
    }
    return false;
}

/// Headers of an order table with their line counts and numbers.
struct StoredOrder {
    QString code;
    int lines = 0;
    double needPay = 0;
    double linesDue = 0; // what the stored lines and charges make
};

QHash<QString, StoredOrder> storedOrders(
    DbConnection& c, const QString& header, const QString& key, const QString& detail, bool withNeedPay)
{
    QHash<QString, StoredOrder> orders;
    const QString due = withNeedPay
        ? QStringLiteral("coalesce((select sum(d.PaymentTaxAmount) from %1 d where d.%2 = h.%2), 0) + "
                         "coalesce(h.CarriageAmount, 0) + coalesce(h.OthersAmount, 0)")
              .arg(detail, key)
        : QStringLiteral("0");
    DbQuery q = read(c,
        QStringLiteral("select h.%2 as k, h.OrderCode as code, %4 as need, %5 as due, (select count(*) from %3 d "
                       "where d.%2 = h.%2) as n from %1 h")
            .arg(header, key, detail, withNeedPay ? QStringLiteral("h.NeedPay") : QStringLiteral("0"), due));
    for (q.First(); !q.Eof(); q.Next())
        orders.insert(q.AsString(QStringLiteral("k")),
            { q.AsString(QStringLiteral("code")), q.AsInteger(QStringLiteral("n")), q.AsFloat(QStringLiteral("need")),
                q.AsFloat(QStringLiteral("due")) });
    return orders;
}

} // namespace

CheckResult check(const QString& connectionString, const QString& folder)
{
    CheckResult result;
    QStringList& v = result.violations;
    const QHash<QString, Op> ops = readLogs(folder);
    DbConnection c;
    try {
        c.setConnectionString(connectionString);
        c.Open();

        // Orders: numbers once each, whole or not at all, exactly the
        // orders the desks were told were stored (or never heard about).
        const QHash<QString, StoredOrder> sales = storedOrders(c, QStringLiteral("SalesOrder"),
            QStringLiteral("SalesOrderGUID"), QStringLiteral("SalesOrderDetail"), true);
        const QHash<QString, StoredOrder> purchases = storedOrders(c, QStringLiteral("InStockOrder"),
            QStringLiteral("InStockGUID"), QStringLiteral("InStockOrderDetail"), false);
        for (const auto* orders : { &sales, &purchases }) {
            QHash<QString, int> codes;
            for (const StoredOrder& o : *orders)
                ++codes[o.code.toUpper()];
            for (auto it = codes.cbegin(); it != codes.cend(); ++it)
                if (it.value() > 1)
                    v << QStringLiteral("order number %1 stored %2 times").arg(it.key()).arg(it.value());
        }
        for (const QString& table : { QStringLiteral("SalesOrderDetail"), QStringLiteral("InStockOrderDetail") }) {
            const QString header = table == QLatin1String("SalesOrderDetail") ? QStringLiteral("SalesOrder")
                                                                              : QStringLiteral("InStockOrder");
            const QString key = table == QLatin1String("SalesOrderDetail") ? QStringLiteral("SalesOrderGUID")
                                                                           : QStringLiteral("InStockGUID");
            const int orphans = read(c,
                QStringLiteral("select count(*) as n from %1 d where not exists (select 1 from %2 h where h.%3 = d.%3)")
                    .arg(table, header, key))
                                    .AsInteger(QStringLiteral("n"));
            if (orphans > 0)
                v << QStringLiteral("%1 lines of %2 without their order").arg(orphans).arg(table);
        }
        QSet<QString> logged;
        for (const Op& op : ops) {
            const QString kind = op.kind();
            if (kind != QLatin1String("sale") && kind != QLatin1String("purchase"))
                continue;
            const auto& orders = kind == QLatin1String("sale") ? sales : purchases;
            const QString key = op.intent.value(QStringLiteral("order")).toString();
            logged.insert(key);
            const auto it = orders.constFind(key);
            const int lines = int(op.intent.value(QStringLiteral("lines")).toArray().size());
            if (it == orders.cend()) {
                if (op.outcome == Outcome::Stored)
                    v << QStringLiteral("%1 order %2 reported stored is missing").arg(kind, key);
                continue;
            }
            if (op.outcome == Outcome::Refused)
                v << QStringLiteral("%1 order %2 reported not stored is stored").arg(kind, key);
            if (it->lines != lines)
                v << QStringLiteral("%1 order %2 stored with %3 of %4 lines").arg(kind, key).arg(it->lines).arg(lines);
            const QString told = op.told.value(QStringLiteral("code")).toString();
            if (op.outcome == Outcome::Stored && told != it->code)
                v << QStringLiteral("%1 order %2 stored as %3, reported as %4").arg(kind, key, it->code, told);
        }
        for (const auto* orders : { &sales, &purchases })
            for (auto it = orders->cbegin(); it != orders->cend(); ++it)
                if (!logged.contains(it.key()))
                    v << QStringLiteral("order %1 stored by no desk").arg(it.key());

        // Returns: never past what was sold, the line lowered by exactly what
        // the stored returns took, and the amount due what the lines left
        // make.
        QHash<QString, double> returnedOfLine;
        {
            DbQuery q = read(c, QStringLiteral("select SalesOrderDetailGUID as l, PQuantity as q from SalesReturn"));
            for (q.First(); !q.Eof(); q.Next())
                returnedOfLine[q.AsString(QStringLiteral("l"))] += q.AsFloat(QStringLiteral("q"));
        }
        QHash<QString, double> lineNow;
        {
            DbQuery q
                = read(c, QStringLiteral("select SalesOrderDetailGUID as l, PQuantity as q from SalesOrderDetail"));
            for (q.First(); !q.Eof(); q.Next())
                lineNow.insert(q.AsString(QStringLiteral("l")), q.AsFloat(QStringLiteral("q")));
        }
        QHash<QString, double> toldReturned;
        QHash<QString, double> maybeReturned;
        for (const Op& op : ops) {
            if (op.kind() != QLatin1String("return"))
                continue;
            const QString line = op.intent.value(QStringLiteral("line")).toString();
            const double r = op.intent.value(QStringLiteral("qty")).toDouble();
            if (op.outcome == Outcome::Stored)
                toldReturned[line] += r;
            else if (op.outcome == Outcome::Unknown)
                maybeReturned[line] += r;
        }
        for (const Op& op : ops) {
            if (op.kind() != QLatin1String("sale")
                || !sales.contains(op.intent.value(QStringLiteral("order")).toString()))
                continue;
            const QString order = op.intent.value(QStringLiteral("order")).toString();
            for (const QJsonValue& l : op.intent.value(QStringLiteral("lines")).toArray()) {
                const QString line = l.toObject().value(QStringLiteral("guid")).toString();
                const double sold = l.toObject().value(QStringLiteral("qty")).toDouble();
                const double back = returnedOfLine.value(line);
                if (back > sold + kTolerance)
                    v << QStringLiteral("line %1: %2 returned of %3 sold").arg(line).arg(back).arg(sold);
                if (!same(lineNow.value(line) + back, sold))
                    v << QStringLiteral("line %1 holds %2 after %3 of %4 returned")
                             .arg(line)
                             .arg(lineNow.value(line))
                             .arg(back)
                             .arg(sold);
                if (back < toldReturned.value(line) - kTolerance
                    || back > toldReturned.value(line) + maybeReturned.value(line) + kTolerance)
                    v << QStringLiteral("line %1: %2 returned, desks were told %3 (%4 unheard)")
                             .arg(line)
                             .arg(back)
                             .arg(toldReturned.value(line))
                             .arg(maybeReturned.value(line));
            }
            // The amount due is what the lines left after the returns make
            // (each line to the cent), never the sale less each return's
            // own rounded share.
            const StoredOrder& stored = sales.value(order);
            if (!same(stored.needPay, stored.linesDue, 0.005))
                v << QStringLiteral("order %1 is due %2, its lines give %3")
                         .arg(order)
                         .arg(stored.needPay)
                         .arg(stored.linesDue);
        }

        // Stock: one line per part, holding its start plus every change the
        // desks were told was stored, and some of those never heard about.
        QHash<QString, double> expected;
        for (const QString& part : stockedParts())
            expected.insert(part, kStartQuantity);
        for (const QString& part : freshParts())
            expected.insert(part, 0);
        QHash<QString, QList<double>> unknown;
        for (const Op& op : ops) {
            Outcome outcome = op.outcome;
            // An order tells by itself whether it was stored.
            if (outcome == Outcome::Unknown
                && (op.kind() == QLatin1String("sale") || op.kind() == QLatin1String("purchase"))) {
                const auto& orders = op.kind() == QLatin1String("sale") ? sales : purchases;
                outcome = orders.contains(op.intent.value(QStringLiteral("order")).toString()) ? Outcome::Stored
                                                                                               : Outcome::Refused;
            }
            switch (op.outcome) {
            case Outcome::Stored:
                ++result.committed;
                break;
            case Outcome::Refused:
                ++result.refused;
                break;
            case Outcome::Unknown:
                ++result.unknown;
                break;
            }
            const QJsonObject deltas = op.intent.value(QStringLiteral("deltas")).toObject();
            for (auto it = deltas.begin(); it != deltas.end(); ++it) {
                if (outcome == Outcome::Stored)
                    expected[it.key()] += it.value().toDouble();
                else if (outcome == Outcome::Unknown)
                    unknown[it.key()] << it.value().toDouble();
            }
        }
        QHash<QString, double> actual;
        QHash<QString, QString> lineOf;
        {
            DbQuery q = read(c, QStringLiteral("select ICGUID as g, PModel as m, PQuantity as q from ic"));
            QHash<QString, int> lines;
            for (q.First(); !q.Eof(); q.Next()) {
                const QString part = q.AsString(QStringLiteral("m"));
                ++lines[part];
                actual[part] += q.AsFloat(QStringLiteral("q"));
                lineOf.insert(q.AsString(QStringLiteral("g")), part);
            }
            for (auto it = lines.cbegin(); it != lines.cend(); ++it)
                if (it.value() > 1)
                    v << QStringLiteral("part %1 has %2 stock lines").arg(it.key()).arg(it.value());
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double difference = actual.value(it.key()) - it.value();
            if (!reachable(difference, unknown.value(it.key())))
                v << QStringLiteral("part %1 holds %2, the desks' stored changes give %3 (unheard: %4)")
                         .arg(it.key())
                         .arg(actual.value(it.key()))
                         .arg(it.value())
                         .arg(unknown.value(it.key()).size());
        }

        // Shortage records: each line's automatic records add up to what it
        // lacks, and none belongs to no line.
        {
            DbQuery q = read(c,
                QStringLiteral("select ic.ICGUID as g, ic.PQuantity as q, (select coalesce(sum(l.PQuantity), 0) from "
                               "IClack l where l.ICGUID = ic.ICGUID and l.LackType = 1) as lack from ic"));
            for (q.First(); !q.Eof(); q.Next()) {
                const double quantity = q.AsFloat(QStringLiteral("q"));
                const double lack = q.AsFloat(QStringLiteral("lack"));
                if (!same(lack, quantity < 0 ? -quantity : 0))
                    v << QStringLiteral("line of %1 holds %2 with shortage records of %3")
                             .arg(lineOf.value(q.AsString(QStringLiteral("g"))))
                             .arg(quantity)
                             .arg(lack);
            }
            const int stray = read(c,
                QStringLiteral("select count(*) as n from IClack l where l.LackType = 1 and not exists (select 1 from "
                               "ic where ic.ICGUID = l.ICGUID)"))
                                  .AsInteger(QStringLiteral("n"));
            if (stray > 0)
                v << QStringLiteral("%1 shortage records of no line").arg(stray);
        }
    } catch (const std::exception& e) {
        v << QStringLiteral("the check could not read the database: %1").arg(QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace Stress
