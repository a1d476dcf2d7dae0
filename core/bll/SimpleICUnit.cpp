#include "core/bll/SimpleICUnit.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/BllBatch.h"
#include "core/bll/BllText.h"
#include "core/bll/ICLackUnit.h"
#include "core/db/BulkRows.h"
#include "core/db/DBModal.h"
#include "core/db/StockSearchIndexes.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace
{
const QString kColumns = QStringLiteral(
    "ICID, ICGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, PPrice, StoreLocation, Marking, "
    "PMemo, Description, Packaging, CompanyCode, PUnit, WarnQuantity, AddUserID, UpdateUserID, UpdateTime, "
    "ReplaceModel");

TBaseDbMrg& pool()
{
    return *DataModule1->DBOperate;
}

bool blank(const QString& s)
{
    return s.trimmed().isEmpty();
}

QString nowText(const QDateTime& now)
{
    return MemDataSet::valueText(QVariant(now));
}

/// The texts cut to the widths of their columns.
void cutWidths(TModelsimpleIC& v)
{
    v.PModel = BllText::cut(v.PModel, 50);
    v.PProductor = BllText::cut(v.PProductor, 50);
    v.PProductDate = BllText::cut(v.PProductDate, 50);
    v.PPackage = BllText::cut(v.PPackage, 50);
    v.StoreLocation = BllText::cut(v.StoreLocation, 50);
    v.Marking = BllText::cut(v.Marking, 50);
    v.Packaging = BllText::cut(v.Packaging, 50);
    v.Punit = BllText::cut(v.Punit, 50);
    v.ReplaceModel = BllText::cut(v.ReplaceModel, 50);
    v.PMemo = BllText::cut(v.PMemo, 100);
    v.Description = BllText::cut(v.Description, 100);
    v.CompanyCode = BllText::cut(v.CompanyCode, 30);
}

/// Values of one new line, in the order of kBulkColumns.
QVariantList insertValues(const TModelsimpleIC& v, const QDateTime& now)
{
    return { v.ICGUID, v.PModel, v.PProductor, v.PProductDate, v.PPackage, BllText::round(v.PQuantity, 4),
        BllText::round(v.PCostPrice, 4), BllText::round(v.PPrice, 4), v.StoreLocation, v.Marking, v.PMemo,
        v.Description, v.Packaging, v.CompanyCode, v.AddUserID, v.UpdateUserID, v.Punit,
        BllText::round(v.WarnQuantity, 2), now, v.ReplaceModel };
}

// Columns of a new line, in insert order.
const QList<BulkRows::Column> kBulkColumns = { { QStringLiteral("icguid"), BulkRows::Type::Text },
    { QStringLiteral("pmodel"), BulkRows::Type::Text }, { QStringLiteral("pproductor"), BulkRows::Type::Text },
    { QStringLiteral("pproductdate"), BulkRows::Type::Text }, { QStringLiteral("ppackage"), BulkRows::Type::Text },
    { QStringLiteral("pquantity"), BulkRows::Type::Float }, { QStringLiteral("pcostprice"), BulkRows::Type::Float },
    { QStringLiteral("pprice"), BulkRows::Type::Float }, { QStringLiteral("storelocation"), BulkRows::Type::Text },
    { QStringLiteral("marking"), BulkRows::Type::Text }, { QStringLiteral("pmemo"), BulkRows::Type::Text },
    { QStringLiteral("description"), BulkRows::Type::Text }, { QStringLiteral("packaging"), BulkRows::Type::Text },
    { QStringLiteral("companycode"), BulkRows::Type::Text }, { QStringLiteral("adduserid"), BulkRows::Type::Int },
    { QStringLiteral("updateuserid"), BulkRows::Type::Int }, { QStringLiteral("punit"), BulkRows::Type::Text },
    { QStringLiteral("warnquantity"), BulkRows::Type::Float },
    { QStringLiteral("updatetime"), BulkRows::Type::DateTime },
    { QStringLiteral("replacemodel"), BulkRows::Type::Text } };

/// Inserts new lines, all or none; the rows stored, -1 on failure.
int insertLines(const QList<const TModelsimpleIC*>& lines, const QDateTime& now)
{
    QList<QVariantList> rows;
    rows.reserve(lines.size());
    for (const TModelsimpleIC* line : lines)
        rows << insertValues(*line, now);
    return pool().InsertRows(QStringLiteral("ic"), kBulkColumns, rows);
}

double deficit(double quantity)
{
    return quantity < 0 ? -quantity : 0;
}

/// Adds an automatic shortage record of `amount` for `line`.
bool addAutoShortage(const TModelsimpleIC& line, double amount)
{
    TModelICLack lack;
    lack.LackGuid = NewGuidText();
    lack.PModel = line.PModel;
    lack.PProductor = line.PProductor;
    lack.PProductDate = line.PProductDate;
    lack.PPackage = line.PPackage;
    lack.Packaging = line.Packaging;
    lack.CompanyCode = line.CompanyCode;
    lack.Remark = line.PMemo;
    lack.PCostPrice = line.PCostPrice;
    lack.Pprice = line.PPrice;
    lack.AddUserid = CurUserID;
    lack.AddUsername = CurUserName;
    lack.CreateTime = platform::now();
    lack.LackType = 1;
    lack.ICGUID = line.ICGUID;
    lack.PQuantity = amount;
    return BllICLack::Add(lack);
}

/// Settles the shortage records of a line, oldest first, by `amount`; a
/// record only partly covered keeps the rest. Throws when a read fails.
bool settleShortages(const QString& icguid, double amount)
{
    double remaining = amount;
    while (remaining > 0) {
        std::optional<TModelICLack> lack = BllICLack::GetByICGUID(icguid);
        if (!lack)
            return true;
        // Records kept by older versions may hold the amount as a negative.
        const double lacking = std::abs(lack->PQuantity);
        if (lacking > remaining) {
            lack->PQuantity = lacking - remaining;
            return BllICLack::Update(*lack);
        }
        if (!BllICLack::Del(lack->LackGuid))
            return false;
        remaining -= lacking;
    }
    return true;
}

/// A line's automatic shortage records grown by `delta` (a new record) or,
/// when it is negative, settled by as much.
bool growShortages(const TModelsimpleIC& line, double delta)
{
    try {
        if (delta > 0)
            return addAutoShortage(line, delta);
        if (delta < 0)
            return settleShortages(line.ICGUID, -delta);
        return true;
    } catch (const std::exception&) {
        return false; // the read failed after the pool's box
    }
}

/// The shortage bookkeeping of one quantity change of a line that was at
/// `before`: one rule for adding and settling (see the class comment).
bool keepShortages(const TModelsimpleIC& line, double before, double change)
{
    return growShortages(line, BllText::round(deficit(before + change) - deficit(before), 6));
}

bool hasPriceRight(const char* code)
{
    return CurUserType == 1 || CurUserDataRules.contains(QLatin1String(code));
}

/// The rewrite of one line from `newstock`; `key` is the WHERE condition
/// over the placeholder :sd_key.
int rewrite(const QString& key, const QVariant& keyValue, TModelsimpleIC& newstock, TBaseDbMrg::OnError onError,
    bool writeQuantity = true)
{
    newstock.UpdateUserID = CurUserID;
    const QDateTime now = platform::now();
    QString sql = QStringLiteral(
        "update ic set PModel = :PModel, PProductor = :PProductor, PProductDate = :PProductDate, "
        "PPackage = :PPackage, StoreLocation = :StoreLocation, Marking = :Marking, "
        "PMemo = :PMemo, Description = :Description, Packaging = :Packaging, CompanyCode = :CompanyCode, "
        "UpdateUserID = :UpdateUserID, UpdateTime = :UpdateTime, PUnit = :PUnit, WarnQuantity = :WarnQuantity, "
        "ReplaceModel = :ReplaceModel");
    SqlParams params { { QStringLiteral("PModel"), newstock.PModel },
        { QStringLiteral("PProductor"), newstock.PProductor },
        { QStringLiteral("PProductDate"), newstock.PProductDate }, { QStringLiteral("PPackage"), newstock.PPackage },
        { QStringLiteral("StoreLocation"), newstock.StoreLocation }, { QStringLiteral("Marking"), newstock.Marking },
        { QStringLiteral("PMemo"), newstock.PMemo }, { QStringLiteral("Description"), newstock.Description },
        { QStringLiteral("Packaging"), newstock.Packaging }, { QStringLiteral("CompanyCode"), newstock.CompanyCode },
        { QStringLiteral("UpdateUserID"), newstock.UpdateUserID }, { QStringLiteral("UpdateTime"), now },
        { QStringLiteral("PUnit"), newstock.Punit },
        { QStringLiteral("WarnQuantity"), BllText::round(newstock.WarnQuantity, 2) },
        { QStringLiteral("ReplaceModel"), newstock.ReplaceModel }, { QStringLiteral("sd_key"), keyValue } };
    if (writeQuantity) {
        sql += QStringLiteral(", PQuantity = :PQuantity");
        params.insert(QStringLiteral("PQuantity"), BllText::round(newstock.PQuantity, 2));
    }
    if (hasPriceRight("1003")) {
        sql += QStringLiteral(", PCostPrice = :PCostPrice");
        params.insert(QStringLiteral("PCostPrice"), newstock.PCostPrice);
    }
    if (hasPriceRight("1004")) {
        sql += QStringLiteral(", PPrice = :PPrice");
        params.insert(QStringLiteral("PPrice"), newstock.PPrice);
    }
    sql += QStringLiteral(" where ") + key;
    const int rows = pool().ExecAnSql(sql, params, onError);
    if (rows > 0)
        newstock.UpdateTime = nowText(now);
    return rows;
}

/// Runs `work` in a batch on the pool's connection (BllBatch::inBatch).
template <typename Work> bool inBatch(Work work)
{
    return BllBatch::inBatch(*pool().GetConn(), work);
}

// ---------------------------------------------------------------------------
// Many desks change stock at once. A quantity change and the shortage
// bookkeeping it needs are one piece of work (a transaction of its own, or a
// savepoint in the caller's batch): the quantity is changed first, which
// locks the line until the work ends, and the bookkeeping follows from the
// quantity that change produced. Adding stock by identity looks the line up
// and inserts it under a lock on its part number: on PostgreSQL an advisory
// lock on the folded, cut part number (every look-up that can find a line
// compares the part number, so two adds that could meet on one line always
// take the same lock); on SQLite the batch's write lock, which a batch
// takes at its start, already lets one desk at a time look up and insert.

/// Width of identity part i (model, brand, package, year, location, code).
int identityWidth(int i)
{
    return i == 5 ? 30 : 50;
}

/// A statement on the pool's connection, without a box; its rows when it
/// gives any. Throws DbError.
DbQuery runSilent(const QString& sql, const SqlParams& params)
{
    DbQuery q(pool().GetConn());
    q.setSQL(sql);
    q.setParams(params);
    q.Open();
    return q;
}

/// Waits until no other transaction adds lines of part number `model`, and
/// keeps them waiting until this one ends. False when the lock failed.
bool lockPartNumber(const QString& model)
{
    const DbBackend backend = pool().GetConn()->backend();
    const QString sql = SqlDialect::keyLockStatement(backend);
    if (sql.isEmpty())
        return true;
    const QString key = StockSearch::foldText(backend, BllText::cut(model, identityWidth(0)));
    DbConnection* conn = pool().GetConn();
    if (conn->queues()) {
        // Taken in the round trip of the next statement (the look-up that
        // needs it), before that statement reads anything.
        QStringList names;
        return conn->queueCommand(DbQuery::positionalSql(sql, &names), { PgAsync::inputText(key) }, true);
    }
    try {
        runSilent(sql, { { QStringLiteral("sd_lock_key"), key } });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// Adds `change` to the line with key `icguid` and keeps its shortage
/// records from the quantity the change produced. False when no line
/// changed or a step failed (the caller's work then rolls back).
bool changeLine(const QString& icguid, double change)
{
    QList<TModelsimpleIC> changed;
    try {
        DbQuery q = runSilent(
            QStringLiteral("update ic set PQuantity = PQuantity + :a where ICGUID = :g returning %1").arg(kColumns),
            { { QStringLiteral("a"), change }, { QStringLiteral("g"), icguid } });
        for (q.First(); !q.Eof(); q.Next())
            changed << BllSimpleIC::fromRow(q);
    } catch (const std::exception&) {
        return false;
    }
    if (changed.isEmpty())
        return false;
    for (const TModelsimpleIC& line : changed)
        if (!keepShortages(line, line.PQuantity - change, change))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Adding many lines at once. One AddSimple after the other would match each
// item with the oldest line of its identity, among the lines stored before
// the list and the lines made by earlier items. The stored lines are all
// older than the lines the list makes, so the database answers the first
// half for every item (the oldest stored line of its identity, or none),
// chunk by chunk, and the items are matched in list order in memory. New
// lines then go in with multi-row inserts and quantity changes with one
// update per chunk. Each chunk's statement is sent before the program turns
// to the chunk before (see DbQuery::Send): the server works on one while the
// program builds or reads the other.

struct PendingLine {
    TModelsimpleIC rec; // as read (existing) or as it will be inserted (new)
    double quantity = 0; // the quantity as the list leaves it so far
    double delta = 0; // the change to write to an existing line
    double offset = 0; // what other desks changed since the line was read
    bool isNew = false;
    bool ok = true;
};

struct ShortageStep {
    std::size_t line;
    double before;
    double change;
};

constexpr qsizetype kBulkChunk = 1000;

bool identityMatches(DbBackend backend, const TModelsimpleIC& line, const TModelsimpleIC& v)
{
    const auto same = [backend](const QString& part, const QString& column, int width) {
        return blank(part)
            || StockSearch::foldText(backend, BllText::cut(part, width)) == StockSearch::foldText(backend, column);
    };
    return same(v.PProductor, line.PProductor, 50) && same(v.PPackage, line.PPackage, 50)
        && same(v.PProductDate, line.PProductDate, 50) && same(v.StoreLocation, line.StoreLocation, 50)
        && same(v.CompanyCode, line.CompanyCode, 30);
}

struct ManyPlan {
    std::vector<PendingLine> lines; // the stored lines matched, then the new ones
    std::vector<std::size_t> target; // per item: its line
    std::vector<ShortageStep> steps; // the quantity changes, in list order
    QDateTime now;
};

/// An identity part as the matching statement takes it: cut to the width
/// it is stored with, NULL when blank (a blank part matches any value).
QVariant identityPart(const QString& part, int width = 50)
{
    return blank(part) ? QVariant() : QVariant(BllText::cut(part, width));
}

/// The statement that finds, for every item of a chunk, the oldest stored
/// line of its identity and reads it.
QString matchStatement(DbBackend backend, const QList<BulkRows::Column>& itemColumns)
{
    // The text columns compare without regard to case on both back ends;
    // the part number index finds a model's lines in ICID order, and the
    // line found is read in the same statement (through the key index).
    return QStringLiteral("select s.i as sd_item, %3 from %1 s join ic on ic.ICID = (select m.ICID from ic m where %2 "
                          "and (s.p is null or m.PProductor = s.p) and (s.k is null or m.PPackage = s.k) "
                          "and (s.y is null or m.PProductDate = s.y) and (s.l is null or m.StoreLocation = s.l) "
                          "and (s.c is null or m.CompanyCode = s.c) order by m.ICID limit 1)")
        .arg(BulkRows::source(backend, QStringLiteral("items"), itemColumns),
            StockSearch::partEquals(backend, QStringLiteral("m.PModel"),
                backend == DbBackend::PostgreSQL ? QStringLiteral("s.m::text") : QStringLiteral("s.m")),
            QStringLiteral("ic.") + QString(kColumns).replace(QStringLiteral(", "), QStringLiteral(", ic.")));
}

/// Matches every item with its line: its oldest stored line, else a line an
/// earlier item of the list made, else a new line (given a GUID, the time
/// and the widths of its columns). The stored lines are read chunk by chunk,
/// chunk k on connection k % n of `conns` (they must all see the same
/// lines), each connection with its next chunk on its way while the program
/// matches the chunk before. Throws when a read fails.
ManyPlan planLines(QList<TModelsimpleIC>& value, const std::vector<DbConnection*>& conns)
{
    const DbBackend backend = conns.front()->backend();
    const QList<BulkRows::Column> itemColumns { { QStringLiteral("i"), BulkRows::Type::Int },
        { QStringLiteral("m"), BulkRows::Type::CaseText }, { QStringLiteral("p"), BulkRows::Type::CaseText },
        { QStringLiteral("k"), BulkRows::Type::CaseText }, { QStringLiteral("y"), BulkRows::Type::CaseText },
        { QStringLiteral("l"), BulkRows::Type::CaseText }, { QStringLiteral("c"), BulkRows::Type::CaseText } };
    const QString match = matchStatement(backend, itemColumns);
    const auto chunkQuery = [&](qsizetype chunk) {
        const qsizetype from = chunk * kBulkChunk;
        QList<QVariantList> items;
        for (qsizetype i = from; i < std::min(from + kBulkChunk, value.size()); ++i) {
            const TModelsimpleIC& v = value[i];
            items << QVariantList { int(i), BllText::cut(v.PModel, 50), identityPart(v.PProductor),
                identityPart(v.PPackage), identityPart(v.PProductDate), identityPart(v.StoreLocation),
                identityPart(v.CompanyCode, 30) };
        }
        auto q = std::make_unique<DbQuery>(conns[std::size_t(chunk) % conns.size()]);
        q->setSQL(match);
        q->setParams({ { QStringLiteral("items"), BulkRows::json(itemColumns, items) } });
        return q;
    };

    ManyPlan plan;
    plan.now = platform::now();
    const QString nowString = nowText(plan.now);
    plan.target.resize(std::size_t(value.size()));
    std::vector<PendingLine>& lines = plan.lines;
    QHash<int, std::size_t> lineOf; // ICID -> line
    QHash<QString, std::vector<std::size_t>> newByModel; // folded model -> new lines, in order made
    std::vector<std::optional<std::size_t>> stored;

    const qsizetype chunks = (value.size() + kBulkChunk - 1) / kBulkChunk;
    std::deque<std::unique_ptr<DbQuery>> inFlight;
    qsizetype sentChunks = 0;
    for (; sentChunks < std::min(chunks, qsizetype(conns.size())); ++sentChunks) {
        inFlight.push_back(chunkQuery(sentChunks));
        pool().SendDataset(*inFlight.back());
    }
    for (qsizetype chunk = 0; chunk < chunks; ++chunk) {
        const qsizetype from = chunk * kBulkChunk;
        const qsizetype to = std::min(from + kBulkChunk, value.size());
        const std::unique_ptr<DbQuery> sent = std::move(inFlight.front());
        inFlight.pop_front();
        // The next chunk for this chunk's connection is built while the
        // server still works on this one.
        std::unique_ptr<DbQuery> next = sentChunks < chunks ? chunkQuery(sentChunks) : nullptr;
        DbQuery& q = *sent;
        pool().WaitDatasetOrRaise(q);
        if (next) {
            pool().SendDataset(*next);
            inFlight.push_back(std::move(next));
            ++sentChunks;
        }

        // The stored lines of this chunk's items.
        stored.assign(std::size_t(to - from), std::nullopt);
        const int itemField = q.fieldIndex(QStringLiteral("sd_item"));
        const int idField = q.fieldIndex(QStringLiteral("ICID"));
        for (q.First(); !q.Eof(); q.Next()) {
            const int id = MemDataSet::toInteger(q.FieldValue(idField));
            auto line = lineOf.constFind(id);
            if (line == lineOf.cend()) {
                // Several items may match one line: it is read once.
                PendingLine read;
                read.rec = BllSimpleIC::fromRow(q);
                read.quantity = read.rec.PQuantity;
                lines.push_back(std::move(read));
                line = lineOf.insert(id, lines.size() - 1);
            }
            stored[std::size_t(MemDataSet::toInteger(q.FieldValue(itemField)) - from)] = *line;
        }
        q.Close();

        // Then the chunk's items in list order.
        for (qsizetype i = from; i < to; ++i) {
            TModelsimpleIC& v = value[i];
            if (blank(v.ICGUID))
                v.ICGUID = NewGuidText();
            std::optional<std::size_t> found = stored[std::size_t(i - from)];
            std::vector<std::size_t>& made = newByModel[StockSearch::foldText(backend, BllText::cut(v.PModel, 50))];
            if (!found) {
                for (std::size_t c : made) {
                    if (identityMatches(backend, lines[c].rec, v)) {
                        found = c;
                        break;
                    }
                }
            }
            if (found) {
                PendingLine& line = lines[*found];
                plan.steps.push_back({ *found, line.quantity, v.PQuantity });
                line.quantity += v.PQuantity;
                line.delta += v.PQuantity;
                plan.target[std::size_t(i)] = *found;
                // The item names the line its quantity went to.
                v.ICGUID = line.rec.ICGUID;
                continue;
            }
            cutWidths(v);
            v.UpdateTime = nowString;
            PendingLine line;
            line.rec = v;
            line.quantity = v.PQuantity;
            line.isNew = true;
            lines.push_back(std::move(line));
            made.push_back(lines.size() - 1);
            plan.steps.push_back({ lines.size() - 1, 0, v.PQuantity });
            plan.target[std::size_t(i)] = lines.size() - 1;
        }
    }
    return plan;
}

/// Stores the new lines of the plan, with the quantity the list leaves them
/// at: chunk by chunk, each built while the server stores the one before. A
/// chunk that fails is stored line by line, so only the failing line fails;
/// that happens before the next chunk goes, keeping the lines in list order.
void insertNew(ManyPlan& plan)
{
    std::vector<PendingLine>& lines = plan.lines;
    std::vector<std::size_t> fresh;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].isNew) {
            lines[l].rec.PQuantity = lines[l].quantity;
            fresh.push_back(l);
        }
    }
    const auto chunkInsert = [&](std::size_t from) {
        QList<QVariantList> rows;
        for (std::size_t k = from; k < std::min(from + std::size_t(kBulkChunk), fresh.size()); ++k)
            rows << insertValues(lines[fresh[k]].rec, plan.now);
        return std::make_unique<BulkRows::Insert>(*pool().GetConn(), QStringLiteral("ic"), kBulkColumns, rows);
    };
    if (fresh.empty())
        return;
    std::unique_ptr<BulkRows::Insert> sent = chunkInsert(0);
    sent->send();
    for (std::size_t from = 0; from < fresh.size(); from += std::size_t(kBulkChunk)) {
        const std::size_t to = std::min(from + std::size_t(kBulkChunk), fresh.size());
        std::unique_ptr<BulkRows::Insert> next = to < fresh.size() ? chunkInsert(to) : nullptr;
        if (sent->wait() != qsizetype(to - from)) {
            for (std::size_t k = from; k < to; ++k)
                lines[fresh[k]].ok = insertLines({ &lines[fresh[k]].rec }, plan.now) == 1;
        }
        if (next)
            next->send();
        sent = std::move(next);
    }
}

/// Writes the quantity changes of the stored lines the plan matched.
void changeStored(ManyPlan& plan)
{
    const DbBackend backend = pool().GetConn()->backend();
    std::vector<PendingLine>& lines = plan.lines;
    std::vector<std::size_t> changed;
    for (std::size_t l = 0; l < lines.size(); ++l)
        if (!lines[l].isNew) // changes of 0 too: the update locks the line
            changed.push_back(l);
    const QList<BulkRows::Column> changeColumns { { QStringLiteral("i"), BulkRows::Type::Int },
        { QStringLiteral("d"), BulkRows::Type::Float } };
    // By key: exactly the line that was read. The statement names the lines
    // it changed; one deleted since it was read fails alone.
    // The quantities the update produced: other desks may have changed a
    // line since it was read, and the bookkeeping must start from what the
    // line held just before this change (the update locks it until the end).
    const QString update = QStringLiteral(
        "update ic set PQuantity = PQuantity + v.d from %1 v where ic.ICID = v.i returning ic.ICID, ic.PQuantity")
                               .arg(BulkRows::source(backend, QStringLiteral("rows"), changeColumns));
    const auto rebase = [&](PendingLine& line, double after) {
        line.ok = true;
        line.offset = after - line.delta - line.rec.PQuantity;
    };
    for (std::size_t from = 0; from < changed.size(); from += std::size_t(kBulkChunk)) {
        const std::size_t to = std::min(from + std::size_t(kBulkChunk), changed.size());
        QList<QVariantList> rows;
        for (std::size_t k = from; k < to; ++k)
            rows << QVariantList { lines[changed[k]].rec.ICID, lines[changed[k]].delta };
        try {
            auto q = pool().OpenDatasetOrRaise(
                update, { { QStringLiteral("rows"), BulkRows::json(changeColumns, rows) } });
            QHash<int, double> done;
            for (q->First(); !q->Eof(); q->Next())
                done.insert(q->AsInteger(QStringLiteral("ICID")), q->AsFloat(QStringLiteral("PQuantity")));
            q->Close();
            for (std::size_t k = from; k < to; ++k) {
                PendingLine& line = lines[changed[k]];
                line.ok = false;
                const auto it = done.constFind(line.rec.ICID);
                if (it != done.cend())
                    rebase(line, *it);
            }
        } catch (const std::exception&) {
            // The statement changed nothing: line by line, so only the line
            // that cannot be changed fails.
            for (std::size_t k = from; k < to; ++k) {
                PendingLine& line = lines[changed[k]];
                line.ok = false;
                try {
                    DbQuery one = runSilent(
                        QStringLiteral("update ic set PQuantity = PQuantity + :d where ICID = :i returning PQuantity"),
                        { { QStringLiteral("d"), line.delta }, { QStringLiteral("i"), line.rec.ICID } });
                    if (!one.IsEmpty())
                        rebase(line, one.AsFloat(QStringLiteral("PQuantity")));
                } catch (const std::exception&) {
                    // the line stays failed
                }
            }
        }
    }
}

/// The part-number locks of a list (see lockPartNumber), taken in one order
/// so two lists never wait for each other in a circle. A list of many part
/// numbers keeps every other desk from writing stock lines until it is
/// stored instead: one lock, not thousands.
bool lockPartNumbers(const QStringList& models)
{
    const DbBackend backend = pool().GetConn()->backend();
    if (SqlDialect::keyLockStatement(backend).isEmpty())
        return true;
    QSet<QString> keys;
    for (const QString& model : models)
        keys.insert(StockSearch::foldText(backend, BllText::cut(model, identityWidth(0))));
    constexpr qsizetype kMostKeyLocks = 256;
    if (keys.size() > kMostKeyLocks) {
        try {
            runSilent(SqlDialect::lockTableForWrites(backend, QStringLiteral("ic")), {});
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    QStringList sorted(keys.begin(), keys.end());
    sorted.sort();
    for (const QString& key : sorted)
        if (!lockPartNumber(key))
            return false;
    return true;
}

/// Writes the plan: new lines, quantity changes, shortage records.
bool writeMany(ManyPlan& plan)
{
    insertNew(plan);
    changeStored(plan);
    // Shortage records, change by change in list order.
    bool ok = true;
    for (const ShortageStep& step : plan.steps) {
        const PendingLine& line = plan.lines[step.line];
        if (line.ok && !keepShortages(line.rec, step.before + line.offset, step.change))
            ok = false;
    }
    for (std::size_t t : plan.target)
        if (!plan.lines[t].ok)
            ok = false;
    return ok;
}

const QString kParts[] = { QStringLiteral("PModel"), QStringLiteral("PProductor"), QStringLiteral("PPackage"),
    QStringLiteral("PProductDate"), QStringLiteral("StoreLocation"), QStringLiteral("CompanyCode") };

/// "identity part i equals :p<i>"; the part number is compared so that its
/// index serves the lookup.
QString partTest(int i)
{
    const QString value = QStringLiteral(":p%1").arg(i);
    if (i == 0)
        return StockSearch::partEquals(pool().GetConn()->backend(), kParts[0], value);
    return QStringLiteral("%1 = %2").arg(kParts[i], value);
}

/// The line `key` (a condition over :sd_key) names, as stored now, locked
/// until the batch ends; empty when there is none or the read failed.
std::optional<TModelsimpleIC> lockedLine(const QString& key, const QVariant& keyValue)
{
    try {
        DbQuery q = runSilent(QStringLiteral("select %1 from ic where %2 order by ICID limit 1%3")
                                  .arg(kColumns, key, SqlDialect::forUpdate(pool().GetConn()->backend())),
            { { QStringLiteral("sd_key"), keyValue } });
        if (q.Eof())
            return std::nullopt;
        return BllSimpleIC::fromRow(q);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// The merged line takes over the automatic shortage records of the lines
/// it replaced (none stays on a deleted line), and they are then settled or
/// added to until they make what the merged line lacks.
bool carryShortages(const QList<TModelsimpleIC>& oldstocks, const TModelsimpleIC& merged)
{
    try {
        for (const TModelsimpleIC& old : oldstocks)
            runSilent(QStringLiteral("update IClack set ICGUID = :n where ICGUID = :o and LackType = 1"),
                { { QStringLiteral("n"), merged.ICGUID }, { QStringLiteral("o"), old.ICGUID } });
        DbQuery q = runSilent(QStringLiteral("select coalesce(sum(abs(PQuantity)), 0) as lacking from IClack "
                                             "where ICGUID = :n and LackType = 1"),
            { { QStringLiteral("n"), merged.ICGUID } });
        const double recorded = q.AsFloat(QStringLiteral("lacking"));
        return growShortages(merged, BllText::round(deficit(merged.PQuantity) - recorded, 6));
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

TModelsimpleIC BllSimpleIC::fromRow(const MemDataSet& q)
{
    TModelsimpleIC r;
    r.ICID = q.AsInteger(QStringLiteral("ICID"));
    r.ICGUID = q.AsString(QStringLiteral("ICGUID"));
    r.PModel = q.AsString(QStringLiteral("PModel"));
    r.PProductor = q.AsString(QStringLiteral("PProductor"));
    r.PProductDate = q.AsString(QStringLiteral("PProductDate"));
    r.PPackage = q.AsString(QStringLiteral("PPackage"));
    r.PQuantity = q.AsFloat(QStringLiteral("PQuantity"));
    r.PCostPrice = q.AsFloat(QStringLiteral("PCostPrice"));
    r.PPrice = q.AsFloat(QStringLiteral("PPrice"));
    r.StoreLocation = q.AsString(QStringLiteral("StoreLocation"));
    r.Marking = q.AsString(QStringLiteral("Marking"));
    r.PMemo = q.AsString(QStringLiteral("PMemo"));
    r.Description = q.AsString(QStringLiteral("Description"));
    r.Packaging = q.AsString(QStringLiteral("Packaging"));
    r.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    r.Punit = q.AsString(QStringLiteral("PUnit"));
    r.WarnQuantity = q.AsFloat(QStringLiteral("WarnQuantity"));
    r.AddUserID = q.AsInteger(QStringLiteral("AddUserID"));
    r.UpdateUserID = q.AsInteger(QStringLiteral("UpdateUserID"));
    r.UpdateTime = q.AsString(QStringLiteral("UpdateTime"));
    r.ReplaceModel = q.AsString(QStringLiteral("ReplaceModel"));
    return r;
}

bool BllSimpleIC::IcExists(const QString& model, const QString& productor, const QString& package, const QString& year,
    const QString& location, const QString& CompanyCode)
{
    return IcExist(model, productor, package, year, location, CompanyCode).has_value();
}

std::optional<TModelsimpleIC> BllSimpleIC::IcExist(const QString& model, const QString& productor,
    const QString& package, const QString& year, const QString& location, const QString& CompanyCode)
{
    // Without a part number no line is "the" line of a record: the other
    // parts alone would find a line of any part number.
    if (blank(model))
        return std::nullopt;
    const QString values[] = { model, productor, package, year, location, CompanyCode };
    QStringList tests;
    SqlParams params;
    for (int i = 0; i < 6; ++i) {
        if (blank(values[i]))
            continue;
        tests << partTest(i);
        // Compared as it is stored: cut to its column's width.
        params.insert(QStringLiteral("p%1").arg(i), BllText::cut(values[i], identityWidth(i)));
    }
    auto q = pool().OpenDatasetOrRaise(QStringLiteral("select %1 from ic where %2 order by ICID limit 1")
                                           .arg(kColumns, tests.join(QStringLiteral(" and "))),
        params);
    std::optional<TModelsimpleIC> r;
    if (!q->IsEmpty())
        r = fromRow(*q);
    q->Close();
    return r;
}

bool BllSimpleIC::Exists(const QString& gid)
{
    return pool().IsExitThis(QStringLiteral("ic"), QStringLiteral("ICGUID"), gid);
}

bool BllSimpleIC::Add(QList<TModelsimpleIC>& value, int* stored)
{
    int storedItems = 0;
    if (!stored)
        stored = &storedItems;
    *stored = 0;
    if (value.isEmpty())
        return true;
    // A text the database cannot store fails its own item only: the others
    // go on as a list without it.
    const auto unstorable = [](const TModelsimpleIC& v) {
        for (const QString* text :
            { &v.ICGUID, &v.PModel, &v.PProductor, &v.PProductDate, &v.PPackage, &v.StoreLocation, &v.Marking, &v.PMemo,
                &v.Description, &v.Packaging, &v.CompanyCode, &v.Punit, &v.ReplaceModel })
            if (SqlDialect::holdsNulChar(*text))
                return true;
        return false;
    };
    if (std::any_of(value.cbegin(), value.cend(), unstorable)) {
        QList<TModelsimpleIC> rest;
        QList<qsizetype> at;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (!unstorable(value[i])) {
                rest << value[i];
                at << i;
            }
        }
        Add(rest, stored);
        for (qsizetype k = 0; k < rest.size(); ++k)
            value[at[k]] = rest[k];
        return false;
    }
    // Items without a part number match on the other parts alone: they go
    // one by one, so each sees what the items before it stored.
    bool oneByOne = false;
    for (const TModelsimpleIC& v : value)
        oneByOne = oneByOne || blank(v.PModel);

    if (oneByOne) {
        bool ok = true;
        for (TModelsimpleIC& v : value) {
            const bool done = AddSimple(true, v);
            *stored += done ? 1 : 0;
            ok = done && ok;
        }
        return ok;
    }

    DbConnection* conn = pool().GetConn();
    // One piece of work: the part numbers are locked first (see above), so
    // no other desk adds lines of them until the list is stored. With a
    // batch of our own nothing is written before the lines are read, and the
    // pool's side connection, which sees what is committed, reads half the
    // chunks at the same time.
    const bool ownBatch = !conn->InTransaction();
    DbWork work(*conn);
    if (!work.active())
        return false;
    QStringList models;
    for (const TModelsimpleIC& v : value)
        models << v.PModel;
    if (!lockPartNumbers(models))
        return false;
    std::vector<DbConnection*> readers { conn };
    if (ownBatch) {
        if (DbConnection* side = pool().SideConn())
            readers.push_back(side);
    }
    std::optional<ManyPlan> plan;
    try {
        plan = planLines(value, readers);
    } catch (const std::exception&) {
        return false; // the read failed after the pool's box
    }
    // Items that fail fail alone: what was stored is kept.
    const bool ok = writeMany(*plan);
    if (!work.commit())
        return false;
    for (std::size_t t : plan->target)
        *stored += plan->lines[t].ok ? 1 : 0;
    return ok;
}

bool BllSimpleIC::LockPartNumbers(const QStringList& models)
{
    return lockPartNumbers(models);
}

bool BllSimpleIC::AddQryhistory(const QString& keyword)
{
    return pool().ExecAnSql(
               QStringLiteral("insert into ICHistory (ICQryHistoryGUID, QryKeyWord, Createtime, AddUserID, "
                              "AddUserName) values (:g, :k, :t, :u, :n)"),
               { { QStringLiteral("g"), NewGuidText() }, { QStringLiteral("k"), keyword.trimmed() },
                   { QStringLiteral("t"), platform::now() }, { QStringLiteral("u"), CurUserID },
                   { QStringLiteral("n"), CurUserName } })
        > 0;
}

QStringList BllSimpleIC::GetQryhistory()
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select QryKeyWord from ICHistory where AddUserID = :u order by Createtime desc limit 20"),
        { { QStringLiteral("u"), CurUserID } });
    QStringList list;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString keyword = q->AsString(QStringLiteral("QryKeyWord"));
        if (keyword.isEmpty() || list.contains(keyword, Qt::CaseInsensitive))
            continue;
        list << keyword;
    }
    q->Close();
    return list;
}

bool BllSimpleIC::AddSimple(bool needchk, TModelsimpleIC& value)
{
    const auto insert = [&value] {
        // A line is never stored without a key of its own.
        if (blank(value.ICGUID))
            value.ICGUID = NewGuidText();
        cutWidths(value);
        const QDateTime now = platform::now();
        value.UpdateTime = nowText(now);
        return insertLines({ &value }, now) == 1;
    };
    if (!needchk)
        return insert();
    try {
        // Look-up, change or insert, and the shortage records, under the
        // part number's lock: a piece of work of their own (a transaction,
        // or a savepoint in the caller's batch) where more than one write
        // may follow. A single write is all or nothing by itself and fails
        // alone in a batch, so a new line of a positive quantity needs no
        // savepoint (each costs a subtransaction on PostgreSQL, and on
        // SQLite makes the full-text index write out a segment per line).
        // On SQLite a batch holds the database's write lock from its start:
        // nothing changes between the look-up and the write, so no part
        // lock is needed and a line read at or above zero stays there.
        DbConnection& conn = *pool().GetConn();
        const bool inBatch = conn.InTransaction();
        const bool writeLocked = inBatch && conn.backend() == DbBackend::SQLite;
        std::optional<DbWork> work;
        const auto begin = [&] {
            work.emplace(conn);
            return work->active();
        };
        if (!inBatch && !begin())
            return false;
        if (!writeLocked && !lockPartNumber(value.PModel))
            return false;
        const auto done = [&] { return !work || work->commit(); };
        const std::optional<TModelsimpleIC> found = IcExist(
            value.PModel, value.PProductor, value.PPackage, value.PProductDate, value.StoreLocation, value.CompanyCode);
        if (found) {
            // The record names the line its quantity went to.
            value.ICGUID = found->ICGUID;
            // Elsewhere another desk's order may move the line meanwhile:
            // the change and its bookkeeping are always one piece.
            const bool shortages = !writeLocked || found->PQuantity < 0 || found->PQuantity + value.PQuantity < 0;
            if (inBatch && shortages && !begin())
                return false;
            return changeLine(found->ICGUID, value.PQuantity) && done();
        }
        if (blank(value.ICGUID))
            value.ICGUID = NewGuidText();
        if (inBatch && value.PQuantity < 0 && !begin())
            return false;
        // A new line made below zero lacks its whole (negative) quantity.
        return insert() && keepShortages(value, 0, value.PQuantity) && done();
    } catch (const std::exception&) {
        return false; // a read failed after the pool's box
    }
}

std::optional<TModelsimpleIC> BllSimpleIC::GetModel(const QString& icguid)
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select %1 from ic where ICGUID = :g order by ICID limit 1").arg(kColumns),
        { { QStringLiteral("g"), icguid } });
    std::optional<TModelsimpleIC> r;
    if (!q->IsEmpty())
        r = fromRow(*q);
    q->Close();
    return r;
}

bool BllSimpleIC::DelByGid(const QString& gid)
{
    return pool().ExecAnSql(QStringLiteral("delete from ic where ICGUID = :g"), { { QStringLiteral("g"), gid } }) > 0;
}

bool BllSimpleIC::DelByid(int id)
{
    return pool().ExecAnSql(QStringLiteral("delete from ic where ICID = :i"), { { QStringLiteral("i"), id } }) > 0;
}

bool BllSimpleIC::DeleteUnic(const QString& model, const QString& productor, const QString& package,
    const QString& pproductdate, const QString& Storelocation, const QString& CompanyCode)
{
    const QString values[] = { model, productor, package, pproductdate, Storelocation, CompanyCode };
    QStringList tests;
    SqlParams params;
    for (int i = 0; i < 6; ++i) {
        tests << partTest(i);
        params.insert(QStringLiteral("p%1").arg(i), values[i]);
    }
    return pool().ExecAnSql(QStringLiteral("delete from ic where ") + tests.join(QStringLiteral(" and ")), params) > 0;
}

bool BllSimpleIC::SetWarnCount(const QString& gid, double warncount)
{
    return pool().ExecAnSql(QStringLiteral("update ic set WarnQuantity = :w where ICGUID = :g"),
               { { QStringLiteral("w"), warncount }, { QStringLiteral("g"), gid } })
        > 0;
}

bool BllSimpleIC::SetWarnCountAsRead(const TModelsimpleIC& read, double warncount, bool* stale)
{
    *stale = false;
    const std::optional<TModelsimpleIC> now = lockedLine(QStringLiteral("ICGUID = :sd_key"), read.ICGUID);
    if (!now || BllText::round(now->WarnQuantity, 2) != BllText::round(read.WarnQuantity, 2)) {
        *stale = true;
        return false;
    }
    return SetWarnCount(read.ICGUID, warncount);
}

bool BllSimpleIC::UpdateCount(const TModelsimpleIC& tmpmodel, double addcount)
{
    // The part's lock before the line's row: the order every other change
    // of the part takes its locks in.
    DbWork work(*pool().GetConn());
    return work.active() && lockPartNumber(tmpmodel.PModel) && changeLine(tmpmodel.ICGUID, addcount) && work.commit();
}

bool BllSimpleIC::UpdateCount(const QString& model, const QString& productor, const QString& package,
    const QString& year, const QString& location, const QString& CompanyCode, double Addcount)
{
    try {
        DbWork work(*pool().GetConn());
        if (!work.active() || !lockPartNumber(model))
            return false;
        const std::optional<TModelsimpleIC> found = IcExist(model, productor, package, year, location, CompanyCode);
        if (found)
            return changeLine(found->ICGUID, Addcount) && work.commit();
        TModelsimpleIC line;
        line.ICGUID = NewGuidText();
        line.PModel = model;
        line.PProductor = productor;
        line.PPackage = package;
        line.PProductDate = year;
        line.StoreLocation = location;
        line.CompanyCode = CompanyCode;
        line.PQuantity = Addcount;
        line.AddUserID = CurUserID;
        line.UpdateUserID = CurUserID;
        return AddSimple(false, line) && work.commit();
    } catch (const std::exception&) {
        return false; // a read failed after the pool's box
    }
}

bool BllSimpleIC::Updatestock(const TModelsimpleIC& oldstock, TModelsimpleIC& newstock)
{
    if (oldstock.ICID >= 1)
        return Updatestock(oldstock.ICID, newstock);
    if (!blank(oldstock.ICGUID))
        return Updatestock(oldstock.ICGUID, newstock);
    return false;
}

bool BllSimpleIC::Updatestock(const QString& icguid, TModelsimpleIC& newstock)
{
    return rewrite(QStringLiteral("ICGUID = :sd_key"), icguid, newstock, TBaseDbMrg::OnError::Silent) > 0;
}

bool BllSimpleIC::Updatestock(int icid, TModelsimpleIC& newstock)
{
    if (icid <= 0)
        return false;
    return rewrite(QStringLiteral("ICID = :sd_key"), icid, newstock, TBaseDbMrg::OnError::ShowBox) > 0;
}

bool BllSimpleIC::Updatestock(TModelsimpleIC& newstock)
{
    if (newstock.ICID > 0)
        return Updatestock(newstock.ICID, newstock);
    if (!blank(newstock.ICGUID))
        return Updatestock(newstock.ICGUID, newstock);
    return false;
}

bool BllSimpleIC::Updatestocks(const QList<TModelsimpleIC>& oldstocks, QList<TModelsimpleIC>& newstocks)
{
    if (oldstocks.isEmpty() || oldstocks.size() != newstocks.size())
        return false;
    bool ok = true;
    for (qsizetype i = 0; i < oldstocks.size(); ++i) {
        const TModelsimpleIC& old = oldstocks[i];
        bool done = false;
        if (old.ICID > 0)
            done = Updatestock(old.ICID, newstocks[i]);
        else if (!blank(old.ICGUID))
            done = Updatestock(old.ICGUID, newstocks[i]);
        else
            done = Updatestock(newstocks[i]);
        ok = ok && done;
    }
    return ok;
}

bool BllSimpleIC::UpdatestockKeepMoves(const TModelsimpleIC& oldstock, TModelsimpleIC& newstock, bool* stale)
{
    if (stale)
        *stale = false;
    const bool byId = oldstock.ICID > 0;
    if (!byId && blank(oldstock.ICGUID))
        return false;
    const QString key = byId ? QStringLiteral("ICID = :sd_key") : QStringLiteral("ICGUID = :sd_key");
    const QVariant keyValue = byId ? QVariant(oldstock.ICID) : QVariant(oldstock.ICGUID);
    return inBatch([&] {
        // The parts' locks first, as every stock change takes them, then the
        // line itself: what the screen read must still be what is stored.
        if (!lockPartNumbers({ oldstock.PModel, newstock.PModel }))
            return false;
        const std::optional<TModelsimpleIC> now = lockedLine(key, keyValue);
        if (!now || !SameAsRead(oldstock, *now)) {
            if (stale)
                *stale = true;
            return false;
        }
        if (rewrite(key, keyValue, newstock, TBaseDbMrg::OnError::Silent, false) <= 0)
            return false;
        const double change = BllText::round(newstock.PQuantity - oldstock.PQuantity, 4);
        if (change == 0)
            return true;
        // The shortage records follow the move on the line as rewritten.
        TModelsimpleIC moved = newstock;
        moved.ICGUID = now->ICGUID;
        moved.PQuantity = now->PQuantity;
        return UpdateCount(moved, change);
    });
}

bool BllSimpleIC::StillAsRead(const TModelsimpleIC& read)
{
    if (!lockPartNumbers({ read.PModel }))
        return false;
    const std::optional<TModelsimpleIC> now = lockedLine(QStringLiteral("ICGUID = :sd_key"), read.ICGUID);
    return now && SameAsRead(read, *now);
}

bool BllSimpleIC::SameAsRead(const TModelsimpleIC& read, const TModelsimpleIC& now)
{
    const auto same = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    return read.PModel == now.PModel && read.PProductor == now.PProductor && read.PProductDate == now.PProductDate
        && read.PPackage == now.PPackage && read.StoreLocation == now.StoreLocation
        && read.CompanyCode == now.CompanyCode && same(read.PCostPrice, now.PCostPrice)
        && same(read.PPrice, now.PPrice) && read.Marking == now.Marking && read.PMemo == now.PMemo
        && read.Description == now.Description && read.Packaging == now.Packaging && read.Punit == now.Punit
        && same(read.WarnQuantity, now.WarnQuantity) && read.ReplaceModel == now.ReplaceModel;
}

QList<TModelsimpleIC> BllSimpleIC::GetAllInPartOrder()
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select ICID, ICGUID, PModel, PProductor, PPackage, PQuantity, PProductDate, StoreLocation, "
                       "CompanyCode from ic order by PModel, PProductor, PPackage, PProductDate, ICID"));
    QList<TModelsimpleIC> list;
    list.reserve(q->RecordCount());
    for (q->First(); !q->Eof(); q->Next()) {
        TModelsimpleIC r;
        r.ICID = q->AsInteger(QStringLiteral("ICID"));
        r.ICGUID = q->AsString(QStringLiteral("ICGUID"));
        r.PModel = q->AsString(QStringLiteral("PModel"));
        r.PProductor = q->AsString(QStringLiteral("PProductor"));
        r.PPackage = q->AsString(QStringLiteral("PPackage"));
        r.PQuantity = q->AsFloat(QStringLiteral("PQuantity"));
        r.PProductDate = q->AsString(QStringLiteral("PProductDate"));
        r.StoreLocation = q->AsString(QStringLiteral("StoreLocation"));
        r.CompanyCode = q->AsString(QStringLiteral("CompanyCode"));
        list << r;
    }
    q->Close();
    return list;
}

QStringList BllSimpleIC::GetAllCompanyCode()
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select distinct CompanyCode from ic where trim(CompanyCode) <> ''"));
    QStringList list;
    for (q->First(); !q->Eof(); q->Next())
        list << q->AsString(QStringLiteral("CompanyCode"));
    q->Close();
    return list;
}

bool BllSimpleIC::CleanStock(const QString& wherestr, const SqlParams& params, int* deleted)
{
    if (blank(wherestr))
        return CleanAll(deleted);
    const int rows = pool().ExecAnSql(QStringLiteral("delete from ic where ") + wherestr, params);
    if (deleted)
        *deleted = std::max(rows, 0);
    return rows >= 0;
}

bool BllSimpleIC::CleanAll(int* deleted)
{
    const int rows = pool().ExecAnSql(QStringLiteral("delete from ic"));
    if (deleted)
        *deleted = std::max(rows, 0);
    return rows >= 0;
}

DbQueryPtr BllSimpleIC::QryStock(int top, const QString& wherestr, const SqlParams& params)
{
    return QryStock(top, QStringLiteral("*"), wherestr, params);
}

DbQueryPtr BllSimpleIC::QryStock(int top, const QString& fields, const QString& wherestr, const SqlParams& params)
{
    // The column list is program text; only plain column names pass.
    static const QRegularExpression column(QStringLiteral("^\\s*(\\*|[A-Za-z_][A-Za-z0-9_]*)\\s*$"));
    for (const QString& f : fields.split(QLatin1Char(','))) {
        if (!column.match(f).hasMatch()) {
            auto q = pool().GetAnQuery();
            ShowDbError(QStringLiteral("异常类型<DbError>;无效的字段列表: ") + fields);
            return q;
        }
    }
    QString sql = QStringLiteral("select %1 from ic").arg(fields);
    SqlParams all = params;
    if (!blank(wherestr))
        sql += QStringLiteral(" where ") + wherestr;
    if (top > 0) {
        sql += QStringLiteral(" limit :sd_top");
        all.insert(QStringLiteral("sd_top"), top);
    }
    return pool().OpenDataset(sql, all);
}

namespace
{

/// The stock list over `source` (a table or subquery named ic); see
/// QryStock.
bool openStockList(const QString& source, int top, const QString& wherestr, const SqlParams& params, DbQuery& ado,
    bool planForValues = false)
{
    // The counts are correlated subqueries: each result row looks its part
    // up in the part indexes of the sales lines and inquiries, so a search
    // costs what it finds, not the size of those tables.
    const DbBackend backend = pool().GetConn()->backend();
    QString sameP = QStringLiteral("%1.PModel = ic.PModel and %1.PProductor = ic.PProductor and "
                                   "%1.PPackage = ic.PPackage and %1.PProductDate = ic.PProductDate");
    if (backend == DbBackend::PostgreSQL) {
        // The hash index on the part key finds the candidates; the parts
        // are then compared one by one, as citext compares them.
        sameP = StockSearch::partKey(backend, QStringLiteral("%1")) + QStringLiteral(" = ")
            + StockSearch::partKey(backend, QStringLiteral("ic"));
        for (const char* part : { "PModel", "PProductor", "PPackage", "PProductDate" })
            sameP += QStringLiteral(" and lower(%1.%2::text) = lower(ic.%2::text)")
                         .arg(QStringLiteral("%1"), QLatin1String(part));
    }
    // The supplier's phone: every type-2 customer of the line's code.
    QString supplier = QStringLiteral("left join Customer on Customer.CompanyCode = ic.CompanyCode and "
                                      "Customer.CustomerType = 2");
    if (backend == DbBackend::PostgreSQL) {
        // As citext compares, through the hash index on the folded code. For
        // the first rows only, each row looks its supplier up (a join of its
        // own, which the planner keeps as it stands): PostgreSQL otherwise
        // often read and hashed the whole customer table for a few hundred
        // rows, the largest part of such a search.
        const QString same = QStringLiteral(
            "lower(Customer.CompanyCode::text) = lower(ic.CompanyCode::text) and Customer.CustomerType = 2");
        supplier = top > 0 ? QStringLiteral("left join lateral (select Customer.Phone from Customer where %1 offset 0) "
                                            "Customer on true")
                                 .arg(same)
                           : QStringLiteral("left join Customer on ") + same;
    }
    QString sql = QStringLiteral("select ic.*, UserAccount.UserName as Username, Customer.Phone as phone, "
                                 "(select nullif(count(*), 0) from SalesOrderDetail sd join SalesOrder so on "
                                 "so.SalesOrderGUID = sd.SalesOrderGUID where %1) as scount, "
                                 "(select nullif(count(*), 0) from QuotePrice qp where %2) as qcount "
                                 "from %4 left join UserAccount on UserAccount.UserID = ic.UpdateUserID %3")
                      .arg(sameP.arg(QStringLiteral("sd")), sameP.arg(QStringLiteral("qp")), supplier, source);
    SqlParams all = params;
    if (!blank(wherestr))
        sql += QStringLiteral(" where ") + wherestr;
    if (top > 0) {
        sql += QStringLiteral(" limit :sd_top");
        all.insert(QStringLiteral("sd_top"), top);
    }
    try {
        ado.setPlanForValues(planForValues);
        pool().OpenDataset(sql, all, ado);
        return ado.Active();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool BllSimpleIC::QryStock(int top, const QString& wherestr, const SqlParams& params, DbQuery& ado)
{
    return openStockList(QStringLiteral("ic"), top, wherestr, params, ado);
}

namespace
{

/// PostgreSQL, contains: how many of the first lines of the table the
/// program keeps (their part numbers) to tell how common a fragment is
/// where a scan for the first rows starts, and for how long.
constexpr int kSampleLines = 5000;
constexpr qint64 kSampleMs = 5 * 60 * 1000;

/// Reading a line in table order costs about this many times what fetching
/// one candidate line of the trigram index costs (measured at 3,000,000
/// lines: 1.3 against 0.55 to 1.1 microseconds).
constexpr double kScanLineCost = 2;

/// The trigram index splits a fragment at every character that is no
/// letter or digit and looks for the pieces apart: such a fragment brought
/// about ten candidate lines for each line that holds it ("5-I/SO"), each
/// fetched on its own; counted so, reading in table order is chosen unless
/// the fragment is rare.
constexpr double kSplitCandidates = 25;

/// The part numbers (both columns, lower case) of the first lines of the
/// stock table of one database, and the lines the table holds.
struct LineSample {
    QStringList parts;
    int lines = 0; // the sample's
    double tableLines = 0;
    QElapsedTimer age;
};

/// The sample of the database `connection` works on, read again when it is
/// older than kSampleMs. None when it cannot be read.
std::optional<LineSample> lineSample(DbConnection& connection)
{
    static QHash<QString, LineSample> samples;
    static QMutex guard;
    const QMutexLocker lock(&guard);
    LineSample& s = samples[connection.connectionString()];
    if (s.age.isValid() && !s.age.hasExpired(kSampleMs))
        return s;
    DbQuery q(&connection);
    q.setSQL(QStringLiteral("select lower(PModel::text), lower(ReplaceModel::text), (select reltuples from pg_class "
                            "where oid = 'ic'::regclass) from ic limit :n"));
    q.setParams({ { QStringLiteral("n"), kSampleLines } });
    try {
        q.Open();
    } catch (const std::exception&) {
        samples.remove(connection.connectionString());
        return std::nullopt;
    }
    s.parts.clear();
    s.lines = q.RecordCount();
    for (int r = 0; r < q.RecordCount(); ++r)
        for (int c : { 0, 1 })
            if (const QString part = q.value(r, c).toString(); !part.isEmpty())
                s.parts << part;
    // A table never analysed has no count yet (-1): at least the sample.
    s.tableLines = std::max(double(s.lines), q.IsEmpty() ? 0 : q.value(0, 2).toDouble());
    s.age.start();
    return s;
}

/// PostgreSQL: planner settings of the connection for one statement, put
/// back (to the session's own) when it ends. The names and values are the
/// program's own text.
class PlannerSettings
{
public:
    PlannerSettings(DbConnection& connection, const QStringList& settings)
        : m_connection(connection)
    {
        QStringList set;
        for (const QString& s : settings) {
            set << QStringLiteral("SET ") + s;
            m_reset << QStringLiteral("RESET ") + s.section(QLatin1Char('='), 0, 0).trimmed();
        }
        m_connection.executeDirect(set.join(QStringLiteral("; ")));
    }
    ~PlannerSettings()
    {
        try {
            m_connection.executeDirect(m_reset.join(QStringLiteral("; ")));
        } catch (const std::exception&) {
            // A connection that failed takes its settings with it.
        }
    }
    PlannerSettings(const PlannerSettings&) = delete;
    PlannerSettings& operator=(const PlannerSettings&) = delete;

private:
    DbConnection& m_connection;
    QStringList m_reset;
};

/// PostgreSQL, contains: whether the first `top` lines holding `fragment`
/// are found sooner by reading the table in its order (which stops there)
/// than through the trigram index (which collects every candidate line
/// before it hands over one). Told by the fragment's share of the first
/// lines of the table: reading stops after about top / share lines, the
/// index fetches about share × lines candidates.
bool soonerInTableOrder(DbConnection& connection, int top, const QString& fragment, bool split)
{
    const std::optional<LineSample> sample = lineSample(connection);
    if (!sample)
        return false;
    if (sample->lines < kSampleLines)
        return true; // the table is no larger than the sample
    const QString folded = fragment.toLower();
    const auto found = std::count_if(
        sample->parts.cbegin(), sample->parts.cend(), [&](const QString& part) { return part.contains(folded); });
    if (found == 0)
        return false;
    const double share = double(found) / sample->lines;
    return kScanLineCost * top / share <= (split ? kSplitCandidates : 1) * share * sample->tableLines;
}

} // namespace

bool BllSimpleIC::QryStock(int top, const StockSearch::Condition& condition, DbQuery& ado)
{
    if (top > 0 && !condition.firstRows.isEmpty()) {
        SqlParams params = condition.params;
        params.insert(QStringLiteral("sd_top"), top);
        return openStockList(QStringLiteral("(%1) ic").arg(condition.firstRows), top, QString(), params, ado);
    }
    if (top > 0 && condition.planForValues && !condition.fragment.isEmpty()) {
        // The planner, counting on the row limit, often read the table for a
        // fragment held by few lines far apart, and took the index for
        // common ones: the way is chosen here and the other one ruled out
        // (the trigram index is read by bitmap only; the counts' indexes are
        // read otherwise). Either way the lines come in table order, as a
        // plain scan finds them (the bitmap is read in table order); workers
        // reading the table side by side would hand them over in any order.
        // Each way has a text of its own, so the plan the server keeps for a
        // prepared statement is the one made under its settings (a change of
        // settings does not plan a kept statement again).
        // Reading the table starts at its first line: PostgreSQL otherwise
        // starts a scan of a large table where another one is, so that the
        // first rows would change from search to search (and the sample of
        // the first lines would not tell how soon the scan stops).
        DbConnection& connection = *pool().GetConn();
        const bool scan = !condition.indexed
            || soonerInTableOrder(connection, top, condition.fragment, condition.splitByIndex);
        try {
            const PlannerSettings settings(connection,
                { QStringLiteral("max_parallel_workers_per_gather = 0"), QStringLiteral("synchronize_seqscans = off"),
                    scan ? QStringLiteral("enable_bitmapscan = off") : QStringLiteral("enable_seqscan = off") });
            const QString way = scan ? QStringLiteral("/* table order */ ") : QStringLiteral("/* trigram index */ ");
            return openStockList(QStringLiteral("ic"), top, way + condition.sql, condition.params, ado);
        } catch (const std::exception&) {
            return false;
        }
    }
    if (top <= 0 || condition.arms.isEmpty())
        return openStockList(QStringLiteral("ic"), top, condition.sql, condition.params, ado, condition.planForValues);
    // Each arm reads its index in order and stops at `top` rows; a line an
    // earlier arm finds is left to that arm.
    QStringList arms;
    QStringList earlier;
    for (const StockSearch::Arm& arm : condition.arms) {
        QString where = arm.sql;
        if (!earlier.isEmpty())
            where += QStringLiteral(" and not coalesce(%1, false)").arg(earlier.join(QStringLiteral(" or ")));
        arms << QStringLiteral("(select ic.* from ic where %1 order by %2 limit :sd_top)").arg(where, arm.order);
        earlier << arm.sql;
    }
    SqlParams params = condition.params;
    params.insert(QStringLiteral("sd_top"), top);
    return openStockList(QLatin1Char('(') + arms.join(QStringLiteral(" union all ")) + QStringLiteral(") ic"), top,
        QString(), params, ado, condition.planForValues);
}

bool BllSimpleIC::SplitStock(const TModelsimpleIC& oldstock, QList<TModelsimpleIC>& newstocks)
{
    // Every part touched is locked first, in the one order all desks use.
    QStringList models { oldstock.PModel };
    for (const TModelsimpleIC& v : newstocks)
        models << v.PModel;
    QuietDbErrors quiet;
    return BllBatch::retried(*pool().GetConn(), [&] {
        return inBatch([&] { return lockPartNumbers(models) && DelByGid(oldstock.ICGUID) && Add(newstocks); });
    });
}

bool BllSimpleIC::MergeStock(const QList<TModelsimpleIC>& oldstocks, TModelsimpleIC& newstock, bool* stale)
{
    if (stale)
        *stale = false;
    QStringList models { newstock.PModel };
    for (const TModelsimpleIC& old : oldstocks)
        models << old.PModel;
    const double asShown = newstock.PQuantity;
    bool changedMeanwhile = false;
    QuietDbErrors quiet;
    const bool merged = BllBatch::retried(*pool().GetConn(), [&] {
        changedMeanwhile = false;
        newstock.PQuantity = asShown;
        return inBatch([&] {
            if (!lockPartNumbers(models))
                return false;
            // Each old line as stored now, locked to the end of the batch.
            // What other desks moved meanwhile goes into the new line; any
            // other change of an old line, or one gone, refuses the merge.
            double movedMeanwhile = 0;
            for (const TModelsimpleIC& old : oldstocks) {
                const std::optional<TModelsimpleIC> now = lockedLine(QStringLiteral("ICGUID = :sd_key"), old.ICGUID);
                if (!now || !SameAsRead(old, *now)) {
                    changedMeanwhile = true;
                    return false;
                }
                movedMeanwhile += now->PQuantity - old.PQuantity;
            }
            for (const TModelsimpleIC& old : oldstocks)
                if (!DelByGid(old.ICGUID))
                    return false;
            newstock.PQuantity = BllText::round(asShown + movedMeanwhile, 4);
            return AddSimple(false, newstock) && carryShortages(oldstocks, newstock);
        });
    });
    if (!merged)
        newstock.PQuantity = asShown;
    if (stale)
        *stale = !merged && changedMeanwhile;
    return merged;
}

bool BllSimpleIC::ReplaceCode(const QString& oldcode, const QString& newcode, int* changed)
{
    const int rows = pool().ExecAnSql(QStringLiteral("update ic set CompanyCode = :n where CompanyCode = :o"),
        { { QStringLiteral("n"), newcode }, { QStringLiteral("o"), oldcode } });
    if (changed)
        *changed = std::max(rows, 0);
    return rows >= 0;
}

void BllSimpleIC::StartBatch()
{
    pool().GetConn()->BeginTrans();
}

void BllSimpleIC::CommitBatch()
{
    pool().GetConn()->CommitTrans();
}

void BllSimpleIC::CancelBatch()
{
    pool().GetConn()->RollbackTrans();
}
