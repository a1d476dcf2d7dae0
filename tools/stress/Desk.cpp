// One desk of the stress run: the mix of work a trading desk does, through
// the business layer as the screens call it, each operation logged before
// it starts and again with the answer the desk was given.
#include "Stress.h"
#include "StressLog.h"

#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/MD5Ex.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>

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
QString sideLocation()
{
    return QStringLiteral("B2");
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

/// A sales line of `part` for order `guid`, priced with its amounts.
TModelSellOrderDetail sellLine(const QString& guid, const QString& part, double quantity)
{
    TModelSellOrderDetail d;
    d.SalesOrderDetailGUID = NewGuidText();
    d.SalesOrderGuid = guid;
    placePart(d, part);
    d.Punit = QStringLiteral("PCS");
    d.PQuantity = quantity;
    d.PPrice = kPrice;
    d.PCostPrice = 1.5;
    d.PaymentAmount = OrderMoney::lineAmount(d.PPrice, d.PQuantity);
    d.PaymentTaxAmount = OrderMoney::lineTaxAmount(d.PPrice, d.PQuantity, kTaxRate);
    return d;
}

/// A purchase line of `part` for order `guid`.
TModelInstockOrderDetail buyLine(const QString& guid, const QString& part, double quantity)
{
    TModelInstockOrderDetail d;
    d.InStockDetailGUID = NewGuidText();
    d.InstockGuid = guid;
    placePart(d, part);
    d.PQuantity = quantity;
    d.PCostPrice = 1.5;
    return d;
}

/// A new sales order header of desk `desk`, without lines.
TModelSellOrderEx sellHeader(int desk)
{
    TModelSellOrderEx o;
    o.SalesOrderGUID = NewGuidText();
    o.CompanyCode = QStringLiteral("C%1").arg(desk);
    o.CompanyName = QStringLiteral("客户%1").arg(desk);
    o.TaxRate = kTaxRate;
    o.PayStatus = 2;
    o.SalesStatus = 1;
    o.DataFrom = 1;
    const QDateTime now = platform::now();
    o.CreateTime = o.UpdateTime = o.OrderDate = o.SalesDate = o.Deliverdate = now;
    o.AddUserID = CurUserID;
    o.AddUserName = CurUserName;
    return o;
}

/// A new purchase order header, without lines.
TModelInstockEx buyHeader()
{
    TModelInstockEx o;
    o.InStockGUID = NewGuidText();
    o.CompanyCode = supplier();
    o.TaxRate = kTaxRate;
    const QDateTime now = platform::now();
    o.CreateTime = o.UpdateTime = o.InStockDate = now;
    o.AddUserID = CurUserID;
    o.AddUserName = CurUserName;
    return o;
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

/// An order this desk stored and may change or delete later.
struct OwnOrder {
    bool sales = true;
    QString guid;
};

/// A screen this desk opened on what it read then, saved when `due`
/// (epoch milliseconds) comes: an order's entry screen, the order list's
/// delete, the stock merge.
struct OpenScreen {
    enum Kind { Change, Delete, Merge };
    Kind kind = Change;
    qint64 due = 0;
    OwnOrder own;
    TModelSellOrderEx sale;
    TModelInstockEx buy;
    QString part;
    QList<TModelsimpleIC> lines;
};

class Desk
{
public:
    Desk(const QString& logPath, int desk, quint32 seed, bool unchecked)
        : m_log(logPath)
        , m_desk(desk)
        , m_rng(seed)
        , m_parts(stockedParts() + freshParts())
        , m_unchecked(unchecked)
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
        // A screen opened a while ago is saved when its time has come;
        // meanwhile this desk and the others went on working.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (qsizetype i = 0; i < m_open.size(); ++i) {
            if (m_open[i].due <= now) {
                const OpenScreen screen = m_open.takeAt(i);
                save(screen);
                return;
            }
        }
        const int pick = int(m_rng.bounded(100));
        if (pick < 16)
            sale();
        else if (pick < 24)
            purchase();
        else if (pick < 32)
            paste();
        else if (pick < 42)
            giveBack();
        else if (pick < 48)
            openChange();
        else if (pick < 53)
            openDelete();
        else if (pick < 58)
            add(randomPart(), double(int(m_rng.bounded(15)) - 8));
        else if (pick < 66)
            count();
        else if (pick < 76)
            move();
        else if (pick < 80)
            split();
        else if (pick < 84)
            openMerge();
        else
            restock();
    }

private:
    QString nextId()
    {
        return QStringLiteral("%1-%2-%3").arg(m_desk).arg(QCoreApplication::applicationPid()).arg(++m_seq);
    }
    QString randomPart() { return m_parts[int(m_rng.bounded(m_parts.size()))]; }

    /// `n` different parts, in random order: lines are typed in any order.
    QStringList distinctParts(int n)
    {
        QStringList parts;
        while (parts.size() < n) {
            const QString p = randomPart();
            if (!parts.contains(p))
                parts << p;
        }
        return parts;
    }

    double quantity(int most) { return double(1 + int(m_rng.bounded(most))); }

    void finish(const QString& id, bool stored, const QJsonObject& told = {}, bool stale = false)
    {
        if (stored)
            m_log.committed(id, told);
        else if (stale)
            m_log.stale(id);
        else
            m_log.failed(id);
    }

    /// After a refused change of a stock line read earlier: refused plainly
    /// when the line is gone (merged away by another desk meanwhile).
    static bool lineGone(const QString& icguid)
    {
        try {
            return !BllSimpleIC::GetModel(icguid).has_value();
        } catch (const std::exception&) {
            return false;
        }
    }

    void add(const QString& part, double change, const QString& kind = QStringLiteral("add"))
    {
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), kind },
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

    /// The part that holds least, when below zero, brought back a little
    /// above it: stock stays near zero and crosses it all the time.
    void restock()
    {
        QString lowest;
        double least = 0;
        try {
            auto q = DataModule1->DBOperate->OpenDatasetOrRaise(
                QStringLiteral("select PModel, PQuantity from ic order by PQuantity limit 1"));
            if (!q->Eof()) {
                lowest = q->AsString(QStringLiteral("PModel"));
                least = q->AsFloat(QStringLiteral("PQuantity"));
            }
            q->Close();
        } catch (const std::exception&) {
            return;
        }
        if (lowest.isEmpty() || least >= 0)
            return;
        add(lowest, -least + quantity(3), QStringLiteral("restock"));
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
        const bool stored = BllSimpleIC::UpdateCount(*line, change);
        finish(id, stored, {}, !stored && lineGone(line->ICGUID));
    }

    /// Stock taken from one line and given to another in one batch, the
    /// parts' locks taken first; the operation log row written in the same
    /// batch tells afterwards whether it was stored.
    void move()
    {
        const QStringList parts = distinctParts(2);
        const std::optional<TModelsimpleIC> from = readLine(parts[0]);
        const std::optional<TModelsimpleIC> to = readLine(parts[1]);
        if (!from || !to)
            return;
        const double n = quantity(6);
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("move") },
            { QStringLiteral("deltas"), QJsonObject { { parts[0], -n }, { parts[1], n } } } });
        const bool stored = OrderSaving::inOneBatch([&] {
            return BllSimpleIC::LockPartNumbers(parts) && BllSimpleIC::UpdateCount(*from, -n)
                && BllSimpleIC::UpdateCount(*to, n)
                && BllOperateLog().AddLog(QStringLiteral("stress ") + id, QString(), QString(), 0, 0);
        });
        finish(id, stored, {}, !stored && (lineGone(from->ICGUID) || lineGone(to->ICGUID)));
    }

    /// The split screen's save: part of a part's line goes to a new line of
    /// the part in another place (the part's stock stays what it was), so
    /// parts have several lines to merge.
    void split()
    {
        const QString part = randomPart();
        const std::optional<TModelsimpleIC> line = readLine(part);
        if (!line)
            return;
        const double n = quantity(3);
        QThread::usleep(m_rng.bounded(3000));
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("split") },
            { QStringLiteral("part"), part } });
        TModelsimpleIC side = stockRecord(part, n);
        side.ICGUID = NewGuidText();
        side.StoreLocation = sideLocation();
        const bool stored = OrderSaving::inOneBatch([&] {
            return BllSimpleIC::LockPartNumbers({ part }) && BllSimpleIC::AddSimple(false, side)
                && BllSimpleIC::UpdateCount(*line, -n)
                && BllOperateLog().AddLog(QStringLiteral("stress ") + id, QString(), QString(), 0, 0);
        });
        finish(id, stored, {}, !stored && lineGone(line->ICGUID));
    }

    /// Every line of `part` as the stock query shows them.
    QList<TModelsimpleIC> linesOf(const QString& part)
    {
        QList<TModelsimpleIC> lines;
        try {
            auto q = DataModule1->DBOperate->OpenDatasetOrRaise(
                QStringLiteral("select * from ic where PModel = :p order by ICID"), { { QStringLiteral("p"), part } });
            for (q->First(); !q->Eof(); q->Next())
                lines << BllSimpleIC::fromRow(*q);
            q->Close();
        } catch (const std::exception&) {
            lines.clear();
        }
        return lines;
    }

    /// How long a screen stays open between its read and its save: from a
    /// moment to a second and a half, while every desk goes on working.
    qint64 readWindow() { return QDateTime::currentMSecsSinceEpoch() + 20 + qint64(m_rng.bounded(1500)); }

    /// The merge screen opened on every line of a part that has several.
    void openMerge()
    {
        const QString part = randomPart();
        const QList<TModelsimpleIC> lines = linesOf(part);
        if (lines.size() < 2)
            return;
        OpenScreen screen;
        screen.kind = OpenScreen::Merge;
        screen.due = readWindow();
        screen.part = part;
        screen.lines = lines;
        m_open << screen;
    }

    /// The merge screen's save: the lines it read become one line of the
    /// part's own identity holding the sum the screen showed.
    void saveMerge(const OpenScreen& screen)
    {
        double shown = 0;
        for (const TModelsimpleIC& l : screen.lines)
            shown += l.PQuantity;
        TModelsimpleIC merged = stockRecord(screen.part, shown);
        merged.ICGUID = NewGuidText();
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("merge") },
            { QStringLiteral("part"), screen.part }, { QStringLiteral("shown"), shown } });
        if (m_unchecked) {
            // The merge as it was: the lines deleted whatever they hold now
            // and the sum the screen read stored.
            finish(id, OrderSaving::inOneBatch([&] {
                QStringList parts { screen.part };
                if (!BllSimpleIC::LockPartNumbers(parts))
                    return false;
                for (const TModelsimpleIC& l : screen.lines)
                    if (!BllSimpleIC::DelByGid(l.ICGUID))
                        return false;
                return BllSimpleIC::AddSimple(false, merged);
            }));
            return;
        }
        bool stale = false;
        const bool stored = BllSimpleIC::MergeStock(screen.lines, merged, &stale);
        finish(id, stored, {}, stale);
    }

    /// 1 to `most` sales lines of different parts, in random order.
    QList<TModelSellOrderDetail> sellLines(const QString& guid, int most = 4)
    {
        QList<TModelSellOrderDetail> lines;
        for (const QString& part : distinctParts(1 + int(m_rng.bounded(most))))
            lines << sellLine(guid, part, quantity(8));
        return lines;
    }

    QList<TModelInstockOrderDetail> buyLines(const QString& guid, int most = 4)
    {
        QList<TModelInstockOrderDetail> lines;
        for (const QString& part : distinctParts(1 + int(m_rng.bounded(most))))
            lines << buyLine(guid, part, quantity(5));
        return lines;
    }

    static double needPayOf(const QList<TModelSellOrderDetail>& lines)
    {
        return OrderMoney::linesTotal(lines);
    }

    template <class Line> static QJsonArray linesJson(const QList<Line>& lines, QString Line::*key)
    {
        QJsonArray out;
        for (const Line& d : lines)
            out.append(QJsonObject { { QStringLiteral("guid"), d.*key }, { QStringLiteral("part"), d.PModel },
                { QStringLiteral("qty"), d.PQuantity } });
        return out;
    }

    /// The sales entry screen's save of a new order.
    void sale()
    {
        TModelSellOrderEx o = sellHeader(m_desk);
        o.Stocks = sellLines(o.SalesOrderGUID);
        o.NeedPay = needPayOf(o.Stocks);
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("sale") },
            { QStringLiteral("order"), o.SalesOrderGUID }, { QStringLiteral("needPay"), o.NeedPay },
            { QStringLiteral("lines"), linesJson(o.Stocks, &TModelSellOrderDetail::SalesOrderDetailGUID) } });
        const bool stored = OrderSaving::addSellOrder(o);
        if (stored)
            m_own << OwnOrder { true, o.SalesOrderGUID };
        finish(id, stored, { { QStringLiteral("code"), o.OrderCode } });
    }

    /// The purchase entry screen's save of a new order.
    void purchase()
    {
        TModelInstockEx o = buyHeader();
        o.Stocks = buyLines(o.InStockGUID);
        const QString id = nextId();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("purchase") },
            { QStringLiteral("order"), o.InStockGUID },
            { QStringLiteral("lines"), linesJson(o.Stocks, &TModelInstockOrderDetail::InStockDetailGUID) } });
        const bool stored = OrderSaving::addInStockOrder(o);
        if (stored)
            m_own << OwnOrder { false, o.InStockGUID };
        finish(id, stored, { { QStringLiteral("code"), o.OrderCode } });
    }

    /// A number for a pasted order: the one the next new order would draw,
    /// or just past it, so pasted and drawn numbers meet all the time.
    QString pastedNumber(bool sales)
    {
        try {
            const QString next = sales ? BllSellOrder().NextOrderCode() : BllInStockOrder().NextOrderCode();
            const QDate day = platform::now().date();
            const int sequence = OrderNumbering::sequenceOf(next, OrderNumbering::datePart(day));
            if (sequence < 0)
                return next;
            return OrderNumbering::format(
                sales ? BllSellOrder::prefix() : BllInStockOrder::prefix(), day, sequence + int(m_rng.bounded(3)));
        } catch (const std::exception&) {
            return {};
        }
    }

    /// The batch paste's save of one row: an order under the number it
    /// carries, with the stock box on or off. A number stored meanwhile is
    /// refused (the user was not asked about it).
    void paste()
    {
        const bool sales = m_rng.bounded(3) != 0;
        const bool moveStock = m_rng.bounded(3) != 0;
        const QString code = pastedNumber(sales);
        if (code.isEmpty())
            return;
        const QString id = nextId();
        if (sales) {
            TModelSellOrderEx o = sellHeader(m_desk);
            o.OrderCode = code;
            o.DataFrom = 2;
            o.Stocks = sellLines(o.SalesOrderGUID, 2);
            o.NeedPay = needPayOf(o.Stocks);
            m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("paste") },
                { QStringLiteral("sales"), true }, { QStringLiteral("order"), o.SalesOrderGUID },
                { QStringLiteral("code"), code }, { QStringLiteral("needPay"), o.NeedPay },
                { QStringLiteral("moves"), moveStock },
                { QStringLiteral("lines"), linesJson(o.Stocks, &TModelSellOrderDetail::SalesOrderDetailGUID) } });
            const bool stored = OrderSaving::addPastedSellOrder(o, moveStock, false);
            if (stored)
                m_own << OwnOrder { true, o.SalesOrderGUID };
            finish(id, stored);
            return;
        }
        TModelInstockEx o = buyHeader();
        o.OrderCode = code;
        o.Stocks = buyLines(o.InStockGUID, 2);
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("paste") },
            { QStringLiteral("sales"), false }, { QStringLiteral("order"), o.InStockGUID },
            { QStringLiteral("code"), code }, { QStringLiteral("moves"), moveStock },
            { QStringLiteral("lines"), linesJson(o.Stocks, &TModelInstockOrderDetail::InStockDetailGUID) } });
        const bool stored = OrderSaving::addPastedInStockOrder(o, moveStock, false);
        if (stored)
            m_own << OwnOrder { false, o.InStockGUID };
        finish(id, stored);
    }

    /// One of this desk's recent orders (those the others return goods of
    /// most), as its screen read it.
    std::optional<OpenScreen> openOrder(OpenScreen::Kind kind)
    {
        if (m_own.isEmpty())
            return std::nullopt;
        const qsizetype recent = std::min<qsizetype>(m_own.size(), 6);
        OpenScreen screen;
        screen.kind = kind;
        screen.own = m_own[m_own.size() - 1 - qsizetype(m_rng.bounded(int(recent)))];
        try {
            if (screen.own.sales) {
                screen.sale = BllSellOrder().GetOrder(screen.own.guid);
                if (screen.sale.SalesOrderGUID.isEmpty())
                    return std::nullopt;
            } else {
                std::optional<TModelInstockEx> read = BllInStockOrder().readOrder(screen.own.guid);
                if (!read)
                    return std::nullopt;
                screen.buy = *read;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        screen.due = readWindow();
        return screen;
    }

    void openChange()
    {
        if (std::optional<OpenScreen> screen = openOrder(OpenScreen::Change))
            m_open << *screen;
    }

    void openDelete()
    {
        if (std::optional<OpenScreen> screen = openOrder(OpenScreen::Delete))
            m_open << *screen;
    }

    /// The copy a save works from: the one the screen read, or, walking the
    /// roads as they were, the order as stored right now (a save that never
    /// looked whether it changed since).
    template <class Ex> Ex copyToSave(const Ex& read)
    {
        if (!m_unchecked)
            return read;
        try {
            if constexpr (std::is_same_v<Ex, TModelSellOrderEx>)
                return BllSellOrder().GetOrder(read.SalesOrderGUID);
            else
                return BllInStockOrder().GetOrder(read.InStockGUID);
        } catch (const std::exception&) {
            return read;
        }
    }

    /// An order's entry screen saved: new lines in random order, from the
    /// copy read when the screen was opened. The copy's lines go into the
    /// log, so the check knows which returns the user saw.
    void saveChange(const OpenScreen& screen)
    {
        const QString id = nextId();
        if (screen.own.sales) {
            TModelSellOrderEx o = screen.sale;
            o.Stocks = sellLines(o.SalesOrderGUID);
            o.NeedPay = needPayOf(o.Stocks);
            o.UpdateTime = platform::now();
            m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("change") },
                { QStringLiteral("sales"), true }, { QStringLiteral("order"), screen.own.guid },
                { QStringLiteral("needPay"), o.NeedPay },
                { QStringLiteral("lines"), linesJson(o.Stocks, &TModelSellOrderDetail::SalesOrderDetailGUID) },
                { QStringLiteral("read"),
                    linesJson(screen.sale.Stocks, &TModelSellOrderDetail::SalesOrderDetailGUID) } });
            const bool stored = OrderSaving::changeSellOrder(o, copyToSave(screen.sale));
            finish(id, stored, {}, OrderSaving::refusedAsStale());
            return;
        }
        TModelInstockEx o = screen.buy;
        o.Stocks = buyLines(o.InStockGUID);
        o.UpdateTime = platform::now();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("change") },
            { QStringLiteral("sales"), false }, { QStringLiteral("order"), screen.own.guid },
            { QStringLiteral("lines"), linesJson(o.Stocks, &TModelInstockOrderDetail::InStockDetailGUID) },
            { QStringLiteral("read"), linesJson(screen.buy.Stocks, &TModelInstockOrderDetail::InStockDetailGUID) } });
        const bool stored = OrderSaving::changeInStockOrder(o, copyToSave(screen.buy));
        finish(id, stored, {}, OrderSaving::refusedAsStale());
    }

    /// An order deleted from the order list, which showed its lines as read
    /// a while ago.
    void saveDelete(const OpenScreen& screen)
    {
        const QString id = nextId();
        QHash<int, double> shown;
        QJsonArray read;
        if (screen.own.sales) {
            for (const TModelSellOrderDetail& d : screen.sale.Stocks)
                shown.insert(d.SalesOrderDetailID, d.PQuantity);
            read = linesJson(screen.sale.Stocks, &TModelSellOrderDetail::SalesOrderDetailGUID);
        } else {
            for (const TModelInstockOrderDetail& d : screen.buy.Stocks)
                shown.insert(d.InStockDetailID, d.PQuantity);
            read = linesJson(screen.buy.Stocks, &TModelInstockOrderDetail::InStockDetailGUID);
        }
        if (m_unchecked)
            shown.clear();
        m_log.intent({ { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("delete") },
            { QStringLiteral("sales"), screen.own.sales }, { QStringLiteral("order"), screen.own.guid },
            { QStringLiteral("read"), read } });
        const bool done = screen.own.sales ? OrderSaving::deleteSellOrder(screen.own.guid, shown)
                                           : OrderSaving::deleteInStockOrder(screen.own.guid, shown);
        const bool stale = OrderSaving::refusedAsStale();
        if (done || stale) {
            for (qsizetype i = 0; i < m_own.size(); ++i)
                if (m_own[i].guid == screen.own.guid)
                    m_own.removeAt(i--);
        }
        finish(id, done, {}, stale);
    }

    void save(const OpenScreen& screen)
    {
        switch (screen.kind) {
        case OpenScreen::Change:
            saveChange(screen);
            break;
        case OpenScreen::Delete:
            saveDelete(screen);
            break;
        case OpenScreen::Merge:
            saveMerge(screen);
            break;
        }
    }

    /// Goods of a recent sales order come back through the return screen's
    /// operation, counted from the copy this desk read a moment ago (other
    /// desks return from the same orders); the return's remark names the
    /// operation, so its row tells afterwards whether it was stored.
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
            { QStringLiteral("qty"), r } });
        finish(id, BLLsaleReturn().submitReturn(order, quantities, id));
    }

    StressLog m_log;
    int m_desk;
    QRandomGenerator m_rng;
    QStringList m_parts;
    qint64 m_seq = 0;
    QList<OwnOrder> m_own;
    bool m_unchecked = false;
    QList<OpenScreen> m_open;
};

/// Signs the desk in on `module`; false with the reason printed.
bool signIn(TDataModule1& module, const QString& connectionString, const QString& name)
{
    try {
        module.ADOConnection1->setConnectionString(connectionString);
        module.ADOConnection1->Open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), e.what());
        return false;
    }
    CurUserID = 1;
    CurUserName = name;
    CurUserType = 1;
    MySellSign = QStringLiteral("CK");
    return true;
}

void waitUntil(qint64 startMs)
{
    const qint64 wait = startMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
}

} // namespace

int runPairDesk(const QString& connectionString, bool sales, int saves, qint64 startMs)
{
    TDataModule1 module;
    if (!signIn(module, connectionString, sales ? QStringLiteral("sales") : QStringLiteral("purchase")))
        return 2;
    const QStringList parts = stockedParts();
    // The sales desk types A, B; the purchase desk B, A.
    const QStringList order = sales ? QStringList { parts[0], parts[1] } : QStringList { parts[1], parts[0] };
    waitUntil(startMs);
    int stored = 0;
    QStringList reasons;
    for (int i = 0; i < saves; ++i) {
        bool ok = false;
        if (sales) {
            TModelSellOrderEx o = sellHeader(0);
            for (const QString& part : order)
                o.Stocks << sellLine(o.SalesOrderGUID, part, 1);
            ok = OrderSaving::addSellOrder(o);
        } else {
            TModelInstockEx o = buyHeader();
            for (const QString& part : order)
                o.Stocks << buyLine(o.InStockGUID, part, 1);
            ok = OrderSaving::addInStockOrder(o);
        }
        if (ok)
            ++stored;
        else if (!reasons.contains(OrderSaving::failureText()))
            reasons << OrderSaving::failureText();
    }
    std::printf("%s: %d of %d saved%s%s\n", sales ? "sales" : "purchase", stored, saves, reasons.isEmpty() ? "" : ": ",
        qPrintable(reasons.join(QStringLiteral("; "))));
    std::fflush(stdout);
    module.beginShutdown();
    return stored == saves ? 0 : 1;
}

int runDesk(const QString& connectionString, const QString& logPath, int desk, qint64 startMs, qint64 untilMs,
    quint32 seed, bool unchecked)
{
    Desk d(logPath, desk, seed, unchecked);
    if (!d.ok()) {
        std::fprintf(stderr, "desk %d: cannot write %s\n", desk, qPrintable(logPath));
        return 2;
    }
    TDataModule1 module;
    if (!signIn(module, connectionString, QStringLiteral("desk%1").arg(desk)))
        return 2;
    waitUntil(startMs);
    d.addFreshParts();
    while (QDateTime::currentMSecsSinceEpoch() < untilMs)
        d.work();
    module.beginShutdown();
    return 0;
}

} // namespace Stress
