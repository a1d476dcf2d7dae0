// The check after a stress run: the database against what every desk was
// told. An operation whose answer a killed desk never heard may have been
// stored or not; the check accepts either, but never half of one: every
// operation of more than one row leaves a trace that tells whether it was
// stored (the order itself, the return row named by its remark, the
// operation log row of a move), and it is then judged whole.
#include "Stress.h"

#include "core/Formats.h"
#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

#include <cmath>

namespace Stress
{
namespace
{

enum class Outcome { Unknown, Stored, Refused, Stale };

struct Op {
    QJsonObject intent;
    Outcome outcome = Outcome::Unknown;
    QJsonObject told;
    QString kind() const { return intent.value(QStringLiteral("kind")).toString(); }
    QString id() const { return intent.value(QStringLiteral("id")).toString(); }
    QString order() const { return intent.value(QStringLiteral("order")).toString(); }
    /// The place of the operation in its desk's work.
    qint64 seq() const { return id().section(QLatin1Char('-'), 2).toLongLong(); }
};

constexpr double kTolerance = 1e-6;

/// A number in a finding, whole (never cut to 6 digits, where two values
/// that differ would read alike).
QString num(double value)
{
    return Formats::formatFloat(value);
}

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
            } else if (line.startsWith("R ")) {
                ops[QString::fromUtf8(rest)].outcome = Outcome::Stale;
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

struct LineRow {
    QString guid;
    QString part;
    double qty = 0;
};

/// A stored order: its number, whether it moved stock, what is due (sales)
/// and its lines.
struct StoredOrder {
    QString code;
    bool moves = true;
    double needPay = 0;
    double linesDue = 0; // sales: what the stored lines and charges make
    QList<LineRow> lines;
};

QHash<QString, StoredOrder> storedOrders(DbConnection& c, bool sales)
{
    const QString header = sales ? QStringLiteral("SalesOrder") : QStringLiteral("InStockOrder");
    const QString key = sales ? QStringLiteral("SalesOrderGUID") : QStringLiteral("InStockGUID");
    const QString detail = sales ? QStringLiteral("SalesOrderDetail") : QStringLiteral("InStockOrderDetail");
    const QString lineKey = sales ? QStringLiteral("SalesOrderDetailGUID") : QStringLiteral("InStockDetailGUID");
    QHash<QString, StoredOrder> orders;
    const QString due = sales
        ? QStringLiteral("coalesce((select sum(d.PaymentTaxAmount) from %1 d where d.%2 = h.%2), 0) + "
                         "coalesce(h.CarriageAmount, 0) + coalesce(h.OthersAmount, 0)")
              .arg(detail, key)
        : QStringLiteral("0");
    DbQuery q = read(c,
        QStringLiteral("select h.%2 as k, h.OrderCode as code, %3 as need, %4 as due, h.StockMoved as moved from %1 h")
            .arg(header, key, sales ? QStringLiteral("h.NeedPay") : QStringLiteral("0"), due));
    for (q.First(); !q.Eof(); q.Next()) {
        StoredOrder o;
        o.code = q.AsString(QStringLiteral("code"));
        o.needPay = q.AsFloat(QStringLiteral("need"));
        o.linesDue = q.AsFloat(QStringLiteral("due"));
        o.moves = q.IsNull(QStringLiteral("moved")) || q.AsInteger(QStringLiteral("moved")) != 0;
        orders.insert(q.AsString(QStringLiteral("k")), o);
    }
    DbQuery l = read(
        c, QStringLiteral("select %2 as k, %3 as g, PModel as m, PQuantity as q from %1").arg(detail, key, lineKey));
    for (l.First(); !l.Eof(); l.Next()) {
        const auto it = orders.find(l.AsString(QStringLiteral("k")));
        if (it != orders.end())
            it->lines << LineRow { l.AsString(QStringLiteral("g")), l.AsString(QStringLiteral("m")),
                l.AsFloat(QStringLiteral("q")) };
    }
    return orders;
}

struct ReturnRow {
    QString order;
    QString line;
    QString part;
    double qty = 0;
    double tax = 0;
    QString remark;
};

QSet<QString> guidsOf(const QList<LineRow>& lines)
{
    QSet<QString> g;
    for (const LineRow& l : lines)
        g.insert(l.guid);
    return g;
}

QSet<QString> guidsOf(const QJsonArray& lines)
{
    QSet<QString> g;
    for (const QJsonValue& l : lines)
        g.insert(l.toObject().value(QStringLiteral("guid")).toString());
    return g;
}

bool salesOp(const Op& op)
{
    const QString kind = op.kind();
    if (kind == QLatin1String("sale") || kind == QLatin1String("return"))
        return true;
    if (kind == QLatin1String("purchase"))
        return false;
    return op.intent.value(QStringLiteral("sales")).toBool();
}

bool creates(const Op& op)
{
    const QString kind = op.kind();
    return kind == QLatin1String("sale") || kind == QLatin1String("purchase") || kind == QLatin1String("paste");
}

/// Operations whose refusal nothing in the desks' work should cause.
bool mustSave(const QString& kind)
{
    return kind == QLatin1String("sale") || kind == QLatin1String("purchase") || kind == QLatin1String("change")
        || kind == QLatin1String("delete") || kind == QLatin1String("move") || kind == QLatin1String("add")
        || kind == QLatin1String("count") || kind == QLatin1String("restock") || kind == QLatin1String("split")
        || kind == QLatin1String("merge");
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
        const QHash<QString, StoredOrder> sales = storedOrders(c, true);
        const QHash<QString, StoredOrder> purchases = storedOrders(c, false);
        const auto ordersOf
            = [&](bool isSales) -> const QHash<QString, StoredOrder>& { return isSales ? sales : purchases; };
        QList<ReturnRow> returns;
        {
            DbQuery q = read(c,
                QStringLiteral("select SalesOrderGUID as o, SalesOrderDetailGUID as l, PModel as m, PQuantity as q, "
                               "TaxAmount as t, Remark as r from SalesReturn"));
            for (q.First(); !q.Eof(); q.Next())
                returns << ReturnRow { q.AsString(QStringLiteral("o")), q.AsString(QStringLiteral("l")),
                    q.AsString(QStringLiteral("m")), q.AsFloat(QStringLiteral("q")), q.AsFloat(QStringLiteral("t")),
                    q.AsString(QStringLiteral("r")) };
        }
        QSet<QString> traces;
        {
            DbQuery q = read(
                c, QStringLiteral("select OperateName as n from OperationLog where OperateName like 'stress %'"));
            for (q.First(); !q.Eof(); q.Next())
                traces.insert(q.AsString(QStringLiteral("n")).mid(7));
        }
        QHash<QString, QList<const ReturnRow*>> returnsOfOp;
        for (const ReturnRow& r : returns)
            returnsOfOp[r.remark] << &r;

        // Every operation's outcome: as the desk was told, or for one never
        // heard, as its trace tells (stock changes of one part alone stay
        // open: some of them may count).
        QHash<QString, Outcome> outcome;
        for (const Op& op : ops) {
            Outcome o = op.outcome;
            if (o == Outcome::Unknown) {
                const QString kind = op.kind();
                const auto& orders = ordersOf(salesOp(op));
                const auto stored = orders.constFind(op.order());
                if (creates(op))
                    o = stored != orders.cend() ? Outcome::Stored : Outcome::Refused;
                else if (kind == QLatin1String("change"))
                    o = stored != orders.cend()
                            && guidsOf(stored->lines) == guidsOf(op.intent.value(QStringLiteral("lines")).toArray())
                        ? Outcome::Stored
                        : Outcome::Refused;
                else if (kind == QLatin1String("delete"))
                    o = stored == orders.cend() ? Outcome::Stored : Outcome::Refused;
                else if (kind == QLatin1String("return"))
                    o = returnsOfOp.contains(op.id()) ? Outcome::Stored : Outcome::Refused;
                else if (kind == QLatin1String("move") || kind == QLatin1String("split"))
                    o = traces.contains(op.id()) ? Outcome::Stored : Outcome::Refused;
            }
            // A plain refusal stored nothing, as a refusal.
            if (o == Outcome::Stale)
                o = Outcome::Refused;
            outcome.insert(op.id(), o);
            switch (op.outcome) {
            case Outcome::Stored:
                ++result.committed;
                break;
            case Outcome::Refused:
                ++result.refused;
                if (mustSave(op.kind()))
                    ++result.failedSaves;
                else if (op.kind() == QLatin1String("return"))
                    ++result.refusedReturns;
                else if (op.kind() == QLatin1String("paste"))
                    ++result.refusedPastes;
                break;
            case Outcome::Stale:
                ++result.refused;
                ++result.refusedStale;
                break;
            case Outcome::Unknown:
                ++result.unknown;
                break;
            }
        }

        // Numbers once each; no line without its order.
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

        // Orders: made by a save the desk was told was stored (or never
        // heard about), gone only by a stored delete, and holding the
        // lines of the last stored save of them, all of them.
        QHash<QString, QList<const Op*>> savesOf; // order -> its creation and changes, stored
        QSet<QString> deleted;
        for (const Op& op : ops) {
            const QString kind = op.kind();
            const Outcome o = outcome.value(op.id());
            if (creates(op) || kind == QLatin1String("change")) {
                if (o == Outcome::Stored)
                    savesOf[op.order()] << &op;
            } else if (kind == QLatin1String("delete") && o == Outcome::Stored) {
                deleted.insert(op.order());
                if (ordersOf(salesOp(op)).contains(op.order()))
                    v << QStringLiteral("order %1 reported deleted is stored").arg(op.order());
            }
        }
        for (const Op& op : ops) {
            if (!creates(op))
                continue;
            const auto& orders = ordersOf(salesOp(op));
            const auto it = orders.constFind(op.order());
            const Outcome o = outcome.value(op.id());
            if (it == orders.cend()) {
                if (o == Outcome::Stored && !deleted.contains(op.order()))
                    v << QStringLiteral("%1 order %2 reported stored is missing").arg(op.kind(), op.order());
                continue;
            }
            if (o == Outcome::Refused)
                v << QStringLiteral("%1 order %2 reported not stored is stored").arg(op.kind(), op.order());
            const QString told = op.kind() == QLatin1String("paste")
                ? op.intent.value(QStringLiteral("code")).toString()
                : op.told.value(QStringLiteral("code")).toString();
            if (op.outcome == Outcome::Stored && told != it->code)
                v << QStringLiteral("%1 order %2 stored as %3, reported as %4")
                         .arg(op.kind(), op.order(), it->code, told);
        }
        QHash<QString, const Op*> writerOf;
        for (const bool isSales : { true, false }) {
            const auto& orders = ordersOf(isSales);
            for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
                QList<const Op*> saves = savesOf.value(it.key());
                if (saves.isEmpty()) {
                    v << QStringLiteral("order %1 stored by no desk").arg(it.key());
                    continue;
                }
                const Op* last = *std::max_element(
                    saves.cbegin(), saves.cend(), [](const Op* a, const Op* b) { return a->seq() < b->seq(); });
                const QJsonArray lines = last->intent.value(QStringLiteral("lines")).toArray();
                if (guidsOf(it->lines) != guidsOf(lines)) {
                    v << QStringLiteral("order %1 holds %2 lines, not the %3 of its last stored save")
                             .arg(it.key())
                             .arg(it->lines.size())
                             .arg(lines.size());
                    continue;
                }
                writerOf.insert(it.key(), last);
            }
        }

        // Returns: each row made by a return the desk was told was stored
        // (or never heard about), never past what was sold, the line
        // lowered by exactly what the stored returns took, and the amount
        // due what the lines left make (each line to the cent), never the
        // sale less each return's own rounded share.
        QHash<QString, double> returnedOfLine;
        for (const ReturnRow& r : returns) {
            returnedOfLine[r.line] += r.qty;
            const auto op = ops.constFind(r.remark);
            if (op == ops.cend() || op->kind() != QLatin1String("return")) {
                v << QStringLiteral("return of line %1 stored by no desk").arg(r.line);
                continue;
            }
            if (outcome.value(r.remark) == Outcome::Refused)
                v << QStringLiteral("return %1 reported not stored is stored").arg(r.remark);
            if (!same(r.qty, op->intent.value(QStringLiteral("qty")).toDouble())
                || r.line != op->intent.value(QStringLiteral("line")).toString())
                v << QStringLiteral("return %1 stored as %2 of line %3").arg(r.remark).arg(num(r.qty)).arg(r.line);
        }
        for (const Op& op : ops)
            if (op.kind() == QLatin1String("return") && op.outcome == Outcome::Stored && !returnsOfOp.contains(op.id()))
                v << QStringLiteral("return %1 reported stored is missing").arg(op.id());
        for (auto it = sales.cbegin(); it != sales.cend(); ++it) {
            const Op* writer = writerOf.value(it.key());
            if (!writer)
                continue;
            QHash<QString, double> sold;
            for (const QJsonValue& l : writer->intent.value(QStringLiteral("lines")).toArray())
                sold.insert(l.toObject().value(QStringLiteral("guid")).toString(),
                    l.toObject().value(QStringLiteral("qty")).toDouble());
            bool anyReturned = false;
            for (const LineRow& line : it->lines) {
                const double back = returnedOfLine.value(line.guid);
                anyReturned = anyReturned || back > 0;
                if (back > sold.value(line.guid) + kTolerance)
                    v << QStringLiteral("line %1: %2 returned of %3 sold")
                             .arg(line.guid)
                             .arg(num(back))
                             .arg(num(sold.value(line.guid)));
                if (!same(line.qty + back, sold.value(line.guid)))
                    v << QStringLiteral("line %1 holds %2 after %3 of %4 returned")
                             .arg(line.guid)
                             .arg(num(line.qty))
                             .arg(num(back))
                             .arg(num(sold.value(line.guid)));
            }
            const double expected
                = anyReturned ? it->linesDue : writer->intent.value(QStringLiteral("needPay")).toDouble();
            if (!same(it->needPay, expected, 0.005))
                v << QStringLiteral("order %1 is due %2, its lines give %3")
                         .arg(it.key())
                         .arg(num(it->needPay))
                         .arg(num(expected));
        }

        // A change or delete stored from a copy its screen read: every return
        // standing on a line of that copy was seen by the user (the copy
        // holds the line lowered by it). One that landed after the read and
        // was undone by the save unseen is a fault.
        QHash<QString, double> soldOfLine;
        for (const Op& op : ops)
            if (creates(op) || op.kind() == QLatin1String("change"))
                for (const QJsonValue& l : op.intent.value(QStringLiteral("lines")).toArray())
                    soldOfLine.insert(l.toObject().value(QStringLiteral("guid")).toString(),
                        l.toObject().value(QStringLiteral("qty")).toDouble());
        for (const Op& op : ops) {
            const QString kind = op.kind();
            if ((kind != QLatin1String("change") && kind != QLatin1String("delete"))
                || outcome.value(op.id()) != Outcome::Stored || !salesOp(op))
                continue;
            for (const QJsonValue& l : op.intent.value(QStringLiteral("read")).toArray()) {
                const QString line = l.toObject().value(QStringLiteral("guid")).toString();
                const double seen = soldOfLine.value(line) - l.toObject().value(QStringLiteral("qty")).toDouble();
                const double back = returnedOfLine.value(line);
                if (back > seen + kTolerance)
                    v << QStringLiteral("%1 %2 of order %3 undid %4 returned of line %5 after it was read (seen %6)")
                             .arg(kind, op.id(), op.order())
                             .arg(num(back - seen))
                             .arg(line)
                             .arg(num(seen));
            }
        }

        // Stock: one line per part and identity, the part's lines holding its start, what the stored
        // orders that moved stock hold now (a return lowers its line and
        // brings the pieces back: one unit), and every other change stored;
        // of the changes of one part never heard about, some may count.
        QHash<QString, double> expected;
        for (const QString& part : stockedParts())
            expected.insert(part, kStartQuantity);
        for (const QString& part : freshParts())
            expected.insert(part, 0);
        for (const bool isSales : { true, false })
            for (const StoredOrder& o : ordersOf(isSales))
                if (o.moves)
                    for (const LineRow& line : o.lines)
                        expected[line.part] += isSales ? -line.qty : line.qty;
        // A return brings its pieces back to stock even when its order moved
        // none (pasted with the stock box off): those count by themselves.
        QHash<QString, bool> createdMoving;
        for (const Op& op : ops)
            if (creates(op))
                createdMoving.insert(op.order(), op.intent.value(QStringLiteral("moves")).toBool(true));
        for (const ReturnRow& r : returns) {
            const auto present = sales.constFind(r.order);
            const bool moving = present != sales.cend() ? present->moves : createdMoving.value(r.order, true);
            if (!moving)
                expected[r.part] += r.qty;
        }
        QHash<QString, QList<double>> unknown;
        for (const Op& op : ops) {
            const QJsonObject deltas = op.intent.value(QStringLiteral("deltas")).toObject();
            const Outcome o = outcome.value(op.id());
            for (auto it = deltas.begin(); it != deltas.end(); ++it) {
                if (o == Outcome::Stored)
                    expected[it.key()] += it.value().toDouble();
                else if (o == Outcome::Unknown)
                    unknown[it.key()] << it.value().toDouble();
            }
        }
        QHash<QString, double> actual;
        QHash<QString, QString> lineOf;
        {
            DbQuery q = read(
                c, QStringLiteral("select ICGUID as g, PModel as m, PQuantity as q, StoreLocation as p from ic"));
            QHash<QString, int> lines;
            for (q.First(); !q.Eof(); q.Next()) {
                const QString part = q.AsString(QStringLiteral("m"));
                // Lines split off to another place are the part's too; its
                // own identity has one line.
                if (q.AsString(QStringLiteral("p")) == location())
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
                v << QStringLiteral("part %1 holds %2, the stored work gives %3 (unheard: %4)")
                         .arg(it.key())
                         .arg(num(actual.value(it.key())))
                         .arg(num(it.value()))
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
                             .arg(num(quantity))
                             .arg(num(lack));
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
