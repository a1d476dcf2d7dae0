// One desk of the stress run: the mix of work a trading desk does, through
// the business layer as the screens call it, each operation logged before
// it starts and again with the answer the desk was given.
#include "Stress.h"
#include "StressLog.h"

#include "core/BaseSchema.h"
#include "core/DBModal.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/MD5Ex.h"
#include "core/UpdateDataBase.h"
#include "core/Utils.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "platform/Clock.h"
#include "trading/OrderSaving.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace Stress
{

QStringList stockedParts()
{
    QStringList parts;
    for (int i = 0; i < 16; ++i)
        parts << QStringLiteral("SD-STRESS-%1").arg(i, 2, 10, QLatin1Char('0'));
    return parts;
}

QStringList freshParts()
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QStringLiteral("SD-NEW-%1").arg(i);
    return parts;
}

QString brand()
{
    return QStringLiteral("TI");
}
QString package()
{
    return QStringLiteral("SOP8");
}
QString dateCode()
{
    return QStringLiteral("2024");
}
QString location()
{
    return QStringLiteral("A1");
}
QString supplier()
{
    return QStringLiteral("SUP1");
}

namespace
{

constexpr double kTaxRate = 17;
constexpr double kPrice = 2.5;

/// The identity of `part` on a stock record or an order line.
template <typename Record> void placePart(Record& r, const QString& part)
{
    r.PModel = part;
    r.PProductor = brand();
    r.PPackage = package();
    r.PProductDate = dateCode();
    r.StoreLocation = location();
    r.CompanyCode = supplier();
}

TModelsimpleIC stockRecord(const QString& part, double quantity)
{
    TModelsimpleIC s;
    placePart(s, part);
    s.PQuantity = quantity;
    s.PCostPrice = 1.5;
    s.PPrice = kPrice;
    s.AddUserID = CurUserID;
    s.UpdateUserID = CurUserID;
    return s;
}

} // namespace

bool prepare(const QString& connectionString, QString* error)
{
    try {
        DbConnection setup;
        setup.setConnectionString(connectionString);
        setup.Open();
        if (BaseSchema::isEmptyDatabase(setup)
            && !BaseSchema::create(setup, QStringLiteral("admin"), MD5Hex(QStringLiteral("admin")), error))
            return false;
        const SchemaUpgradeResult upgrade = RunSchemaUpgrade(setup, QStringLiteral("admin"));
        if (!upgrade.completed) {
            *error = upgrade.error;
            return false;
        }
        TDataModule1 module;
        module.ADOConnection1->setConnectionString(connectionString);
        module.ADOConnection1->Open();
        CurUserID = 1;
        CurUserName = QStringLiteral("admin");
        for (const QString& part : stockedParts()) {
            TModelsimpleIC s = stockRecord(part, kStartQuantity);
            if (!BllSimpleIC::AddSimple(true, s)) {
                *error = QStringLiteral("stocking %1 failed").arg(part);
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

namespace
{

class Desk
{
public:
    Desk(const QString& logPath, int desk, quint32 seed)
        : m_log(logPath)
        , m_desk(desk)
        , m_rng(seed)
        , m_parts(stockedParts() + freshParts())
    {
    }

    [[nodiscard]] bool ok() const { return m_log.ok(); }

    /// Every fresh part at once, as all desks begin together.
    void addFreshParts()
    {
        for (const QString& part : freshParts())
            add(part, 5);
    }

    void work()
    {
        const int pick = int(m_rng.bounded(100));
        if (pick < 25)
            sale();
        else if (pick < 35)
            purchase();
        else if (pick < 55)
            add(randomPart(), double(int(m_rng.bounded(15)) - 6));
        else if (pick < 70)
            count();
        else if (pick < 85)
            move();
        else
            giveBack();
    }

private:
    QString nextId()
    {
        return QStringLiteral("%1-%2-%3").arg(m_desk).arg(QCoreApplication::applicationPid()).arg(++m_seq);
    }
    QString randomPart() { return m_parts[int(m_rng.bounded(m_parts.size()))]; }

    /// `n` different parts, in one order for every desk.
    QStringList distinctParts(int n)
    {
        QStringList parts;
        while (parts.size() < n) {
            const QString p = randomPart();
            if (!parts.contains(p))
                parts << p;
        }
        parts.sort();
        return parts;
    }

    double quantity(int most) { return double(1 + int(m_rng.bounded(most))); }

    void finish(const QString& id, bool stored, const QJsonObject& told = {})
    {
        if (stored)
            m_log.committed(id, told);
        else
            m_log.failed(id);
    }

    void add(const QString& part, double change)
    {
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("add") },
            { QStringLiteral("deltas"), QJsonObject { { part, change } } } });
        TModelsimpleIC s = stockRecord(part, change);
        finish(id, BllSimpleIC::AddSimple(true, s));
    }

    /// A line as this desk read it a moment ago; other desks may change it
    /// before this desk does.
    std::optional<TModelsimpleIC> readLine(const QString& part)
    {
        try {
            return BllSimpleIC::IcExist(part, brand(), package(), dateCode(), location(), supplier());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void count()
    {
        const QString part = randomPart();
        const std::optional<TModelsimpleIC> line = readLine(part);
        if (!line)
            return;
        const double change = m_rng.bounded(4) == 0 ? quantity(6) : -quantity(8);
        QThread::usleep(m_rng.bounded(3000));
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("count") },
            { QStringLiteral("deltas"), QJsonObject { { part, change } } } });
        finish(id, BllSimpleIC::UpdateCount(*line, change));
    }

    void move()
    {
        const QStringList parts = distinctParts(2);
        const std::optional<TModelsimpleIC> from = readLine(parts[0]);
        const std::optional<TModelsimpleIC> to = readLine(parts[1]);
        if (!from || !to)
            return;
        const double n = quantity(6);
        // Taken from one line and given to the other in one batch; the
        // direction varies, the lines are changed in one order.
        const double sign = m_rng.bounded(2) == 0 ? 1 : -1;
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("move") },
            { QStringLiteral("deltas"), QJsonObject { { parts[0], -sign * n }, { parts[1], sign * n } } } });
        finish(id, OrderSaving::inOneBatch([&] {
            return BllSimpleIC::UpdateCount(*from, -sign * n) && BllSimpleIC::UpdateCount(*to, sign * n);
        }));
    }

    void sale()
    {
        const QStringList parts = distinctParts(1 + int(m_rng.bounded(4)));
        TModelSellOrderEx o;
        o.SalesOrderGUID = NewGuidText();
        o.CompanyCode = QStringLiteral("C%1").arg(m_desk);
        o.CompanyName = QStringLiteral("客户%1").arg(m_desk);
        o.TaxRate = kTaxRate;
        o.PayStatus = 2;
        o.SalesStatus = 1;
        o.DataFrom = 1;
        const QDateTime now = platform::now();
        o.CreateTime = o.UpdateTime = o.OrderDate = o.SalesDate = o.Deliverdate = now;
        o.AddUserID = CurUserID;
        o.AddUserName = CurUserName;
        QJsonObject deltas;
        QJsonArray lines;
        for (const QString& part : parts) {
            TModelSellOrderDetail d;
            d.SalesOrderDetailGUID = NewGuidText();
            d.SalesOrderGuid = o.SalesOrderGUID;
            placePart(d, part);
            d.Punit = QStringLiteral("PCS");
            d.PQuantity = quantity(8);
            d.PPrice = kPrice;
            d.PCostPrice = 1.5;
            d.PaymentAmount = d.PQuantity * d.PPrice;
            d.PaymentTaxAmount = RoundDecimal(2, d.PaymentAmount * (1 + kTaxRate / 100));
            o.NeedPay += d.PaymentTaxAmount;
            o.Stocks << d;
            deltas.insert(part, -d.PQuantity);
            lines.append(QJsonObject { { QStringLiteral("guid"), d.SalesOrderDetailGUID },
                { QStringLiteral("part"), part }, { QStringLiteral("qty"), d.PQuantity } });
        }
        o.NeedPay = RoundDecimal(4, o.NeedPay);
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("sale") },
            { QStringLiteral("order"), o.SalesOrderGUID }, { QStringLiteral("needPay"), o.NeedPay },
            { QStringLiteral("lines"), lines }, { QStringLiteral("deltas"), deltas } });
        const bool stored = OrderSaving::addSellOrder(o);
        finish(id, stored, { { QStringLiteral("code"), o.OrderCode } });
    }

    void purchase()
    {
        const QStringList parts = distinctParts(1 + int(m_rng.bounded(4)));
        TModelInstockEx o;
        o.InStockGUID = NewGuidText();
        o.CompanyCode = supplier();
        o.TaxRate = kTaxRate;
        const QDateTime now = platform::now();
        o.CreateTime = o.UpdateTime = o.InStockDate = now;
        o.AddUserID = CurUserID;
        o.AddUserName = CurUserName;
        QJsonObject deltas;
        QJsonArray lines;
        for (const QString& part : parts) {
            TModelInstockOrderDetail d;
            d.InStockDetailGUID = NewGuidText();
            d.InstockGuid = o.InStockGUID;
            placePart(d, part);
            d.PQuantity = quantity(12);
            d.PCostPrice = 1.5;
            o.Stocks << d;
            deltas.insert(part, d.PQuantity);
            lines.append(QJsonObject { { QStringLiteral("guid"), d.InStockDetailGUID },
                { QStringLiteral("part"), part }, { QStringLiteral("qty"), d.PQuantity } });
        }
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("purchase") },
            { QStringLiteral("order"), o.InStockGUID }, { QStringLiteral("lines"), lines },
            { QStringLiteral("deltas"), deltas } });
        const bool stored = OrderSaving::inOneBatch([&] {
            if (!BllInStockOrder().AddNewOrder(o))
                return false;
            for (const TModelInstockOrderDetail& d : o.Stocks) {
                TModelsimpleIC s = stockRecord(d.PModel, d.PQuantity);
                if (!BllSimpleIC::AddSimple(true, s))
                    return false;
            }
            return true;
        });
        finish(id, stored, { { QStringLiteral("code"), o.OrderCode } });
    }

    /// Goods of a recent sales order come back, counted from the copy this
    /// desk read a moment ago (other desks return from the same orders).
    void giveBack()
    {
        QStringList recent;
        try {
            auto q = DataModule1->DBOperate->OpenDatasetOrRaise(
                QStringLiteral("select SalesOrderGUID from SalesOrder order by SalesOrderID desc limit 12"));
            for (q->First(); !q->Eof(); q->Next())
                recent << q->AsString(QStringLiteral("SalesOrderGUID"));
            q->Close();
        } catch (const std::exception&) {
            return;
        }
        if (recent.isEmpty())
            return;
        TModelSellOrderEx order;
        try {
            order = BllSellOrder().GetOrder(recent[int(m_rng.bounded(recent.size()))]);
        } catch (const std::exception&) {
            return;
        }
        if (order.Stocks.isEmpty())
            return;
        const int i = int(m_rng.bounded(order.Stocks.size()));
        const TModelSellOrderDetail& line = order.Stocks[i];
        // Now and then more than the copy shows is left: refused.
        const double r = double(1 + int(m_rng.bounded(std::max(1, int(line.PQuantity) + 1))));
        QList<double> quantities(order.Stocks.size(), 0.0);
        quantities[i] = r;
        QThread::usleep(m_rng.bounded(5000));
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("return") },
            { QStringLiteral("order"), order.SalesOrderGUID }, { QStringLiteral("line"), line.SalesOrderDetailGUID },
            { QStringLiteral("qty"), r }, { QStringLiteral("deltas"), QJsonObject { { line.PModel, r } } } });
        finish(id, BLLsaleReturn().submitReturn(order, quantities, QStringLiteral("stress")));
    }

    StressLog m_log;
    int m_desk;
    QRandomGenerator m_rng;
    QStringList m_parts;
    qint64 m_seq = 0;
};

} // namespace

int runDesk(
    const QString& connectionString, const QString& logPath, int desk, qint64 startMs, qint64 untilMs, quint32 seed)
{
    Desk d(logPath, desk, seed);
    if (!d.ok()) {
        std::fprintf(stderr, "desk %d: cannot write %s\n", desk, qPrintable(logPath));
        return 2;
    }
    TDataModule1 module;
    try {
        module.ADOConnection1->setConnectionString(connectionString);
        module.ADOConnection1->Open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "desk %d: %s\n", desk, e.what());
        return 2;
    }
    CurUserID = 1;
    CurUserName = QStringLiteral("desk%1").arg(desk);
    CurUserType = 1;
    MySellSign = QStringLiteral("CK");
    const qint64 wait = startMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    d.addFreshParts();
    while (QDateTime::currentMSecsSinceEpoch() < untilMs)
        d.work();
    module.beginShutdown();
    return 0;
}

} // namespace Stress
