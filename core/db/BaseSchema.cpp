/*
 * Holds the database schema as data and turns it into SQL for the back end in use. The lists of
 * tables, keys and upgrade columns are built on first use and handed out by reference;
 * columnDefinition picks the SqlDialect call for each column kind, and the statement builders join
 * the results. create() runs the base tables, then their indexes, then the seed rows inside one
 * transaction. The look-ups for text widths and identity columns read the same lists, so a change
 * to a description alters both the statements and the answers given about it.
 */
#include "core/db/BaseSchema.h"

#include "core/Errors.h"
#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"
#include "platform/Clock.h"

#include <optional>
#include <stdexcept>

namespace BaseSchema {
namespace {
using K = ColumnKind;

Column id(const char* n) { return {QLatin1String(n), K::Identity, 0}; }
Column guid(const char* n) { return {QLatin1String(n), K::Guid, 0}; }
// A width left out stands for an unbounded column, and textWidth then reports 0 for it. The other
// helpers pass 0 merely as a filler, since columnDefinition hands on a width for text columns
// only.
Column text(const char* n, int width = 0) { return {QLatin1String(n), K::Text, width}; }
Column integer(const char* n) { return {QLatin1String(n), K::Int, 0}; }
Column real(const char* n) { return {QLatin1String(n), K::Float, 0}; }
Column stamp(const char* n) { return {QLatin1String(n), K::DateTime, 0}; }
Column blob(const char* n) { return {QLatin1String(n), K::Blob, 0}; }

// The order of the columns here is their order in CREATE TABLE. A description has no place for a
// foreign key, so tables refer to each other only by GUID columns of the same meaning, and
// create() does not depend on the order of the tables.
std::vector<Table> makeTables()
{
    std::vector<Table> t;
    t.push_back({QStringLiteral("OperationLog"),
                 {id("LogID"), guid("LogGUID"), integer("UserID"), text("UserName"), stamp("CreateTime"),
                  text("OperateName"), text("OldData"), text("NewData"), integer("OperateType"), text("RequestIP"),
                  integer("Status")}});
    // UserPwd is 32 characters wide because it takes the password hash, which create() stores
    // exactly as it is passed in.
    t.push_back({QStringLiteral("UserAccount"),
                 {id("UserID"), integer("CompanyID"), text("UserName"), text("UserPwd", 32), integer("UserType"),
                  stamp("CreateTime"), integer("OnlineStatus"), integer("AccountStatus"), text("RealName"),
                  text("Tel"), stamp("LastLoginTime"), text("LastLoginIp"), integer("LoginTimes"),
                  integer("Times")}});
    t.push_back({QStringLiteral("UserPrivilege"),
                 {id("ID"), integer("UserID"), text("Itemname", 31), text("cnname", 63)}});
    t.push_back({QStringLiteral("DataPrivilege"), {id("DataPrivilegeID"), integer("UserID"), text("DataCode")}});
    // textWidth answers from the widths given here: 50 for PModel, 100 for PMemo, 30 for
    // CompanyCode, and 0 for StockType, which has none. CompanyID is a text column in this table
    // but an integer in UserAccount, Customer and QuotePrice.
    t.push_back({QStringLiteral("ic"),
                 {id("ICID"), guid("ICGUID"), text("PModel", 50), text("PProductor", 50), text("PProductDate", 50),
                  text("PPackage", 50), real("PQuantity"), real("PCostPrice"), real("PPrice"),
                  text("StoreLocation", 50), text("Marking", 50), text("PMemo", 100), text("Description", 100),
                  text("Packaging", 50), text("CompanyCode", 30), text("PUnit", 50), real("WarnQuantity"),
                  integer("AddUserID"), integer("UpdateUserID"), stamp("UpdateTime"), text("StockType"),
                  text("CompanyID")}});
    // Without an id() column, identityColumnOf gives an empty string for this table; its rows are
    // told apart by the GUID listed in keys().
    t.push_back({QStringLiteral("ICHistory"),
                 {guid("ICQryHistoryGUID"), text("QryKeyWord"), stamp("Createtime"), integer("AddUserID"),
                  text("AddUserName")}});
    // Only LackGuid is a key of this table. ICGUID is left out of keys(), so several rows may
    // carry the same value.
    t.push_back({QStringLiteral("IClack"),
                 {id("LackID"), guid("LackGuid"), text("PModel"), text("PProductor"), text("PProductDate"),
                  text("PPackage"), real("PQuantity"), real("PCostPrice"), real("Pprice"), real("ExpectPrice"),
                  real("QuotePrice"), text("Packaging"), text("Remark"), text("LackLevel"), text("CompanyCode"),
                  text("CompanyName"), text("Address"), text("LinkMan"), text("Phone"), text("Fax"),
                  integer("AddUserid"), text("AddUsername"), stamp("CreateTime"), integer("LackType"),
                  guid("ICGUID")}});
    t.push_back({QStringLiteral("InStockOrder"),
                 {id("InStockID"), guid("InStockGUID"), text("OrderCode"), text("CompanyCode"), text("CompanyName"),
                  text("Linkman"), text("Phone"), text("Fax"), text("Address"), stamp("InStockDate"),
                  integer("BuyerUserID"), text("BuyerUserName"), integer("PayStatus"), integer("PayCurrency"),
                  integer("PayMethod"), real("PayAmount"), real("TaxRate"), text("ReceiveMan"),
                  real("CarriageAmount"), real("OthersAmount"), text("Remark"), stamp("CreateTime"),
                  integer("AddUserID"), text("AddUserName"), stamp("UpdateTime"), integer("UpdateUserID")}});
    // InStockGUID ties a line to its header in InStockOrder. It is unique there but repeats here,
    // once for each line of the order, so it must not be added to keys() for this table.
    t.push_back({QStringLiteral("InStockOrderDetail"),
                 {id("InStockDetailID"), guid("InStockDetailGUID"), text("PModel"), text("PProductor"),
                  text("PProductDate"), text("PPackage"), text("Punit"), real("PQuantity"), real("PCostPrice"),
                  real("PPrice"), text("StoreLocation"), text("CompanyCode"), real("PayAmount"),
                  real("PayTaxAmount"), text("PMemo"), text("Description"), text("Packaging"), text("Marking"),
                  guid("InStockGUID")}});
    t.push_back({QStringLiteral("SalesOrder"),
                 {id("SalesOrderID"), guid("SalesOrderGUID"), text("OrderCode"), text("CompanyCode"),
                  text("CompanyName"), text("Linkman"), text("Phone"), text("Fax"), text("Address"),
                  stamp("OrderDate"), integer("SalesStatus"), stamp("SalesDate"), text("ReleaseMethod"),
                  integer("SalesUserID"), text("SalesUserName"), text("SalePart"), stamp("Deliverdate"),
                  real("DepositAmount"), integer("PayStatus"), integer("PayCurrency"), integer("PayMethod"),
                  real("PayAmount"), real("NeedPay"), real("TaxRate"), text("Deliveryman"), real("CarriageAmount"),
                  real("OthersAmount"), text("ReceMoneyman"), text("Remark"), integer("DataFrom"),
                  stamp("CreateTime"), integer("AddUserID"), text("AddUserName"), integer("UpdateUserID"),
                  stamp("UpdateTime")}});
    // Lines point to their header by SalesOrderGUID, which repeats within an order. StockICGuid is
    // declared as text, not with guid(), so it gets the column type of a text on either back end.
    t.push_back({QStringLiteral("SalesOrderDetail"),
                 {id("SalesOrderDetailID"), guid("SalesOrderDetailGUID"), text("PModel"), text("PModelReplace"),
                  text("PProductor"), text("PProductDate"), text("PPackage"), text("Punit"), real("PQuantity"),
                  real("PCostPrice"), real("PPrice"), text("StoreLocation"), text("CompanyCode"),
                  real("PaymentAmount"), real("PaymentTaxAmount"), text("PRemark"), guid("SalesOrderGUID"),
                  text("StockICGuid")}});
    t.push_back({QStringLiteral("Customer"),
                 {id("CustomerID"), guid("CustomerGUID"), text("CompanyName"), text("Homepage"), text("Address"),
                  text("LinkMan"), text("Phone"), text("Fax"), text("Bank"), text("BankCount"), text("CompanyCode"),
                  text("PrimaryBusiness"), text("CustomerLevel"), text("Postcode"), text("Introduction"),
                  text("Remark"), integer("CustomerType"), integer("IsSecrecy"), integer("AddUserID"),
                  text("AddUserName"), stamp("CreateTime"), stamp("UpdateTime"), integer("UpdateUserid"),
                  integer("CompanyID")}});
    // A contact belongs to a company through CustomerGUID; one company can have many contacts,
    // which is why that column gets a plain index in orderIndexStatements and not a unique one.
    t.push_back({QStringLiteral("CustomerMan"),
                 {id("ContactID"), guid("CustomerContactGUID"), text("Name"), text("Position"), text("Telephone"),
                  text("Mobile"), text("Email"), text("QQ"), text("Msn"), guid("CustomerGUID")}});
    // ExpectPrice and QuotePrice are texts of up to 20 characters here, while IClack stores
    // columns of the same names as numbers. Code that moves values between the two tables has to
    // convert them.
    t.push_back({QStringLiteral("QuotePrice"),
                 {id("QuotePriceID"), guid("QuotePriceGUID"), text("PModel", 50), text("PProductor", 50),
                  text("PProductDate", 50), text("PPackage", 50), real("PQuantity"), text("PMemo", 100),
                  text("CompanyCode", 50), text("Linkman", 50), text("Phone", 50), text("ExpectPrice", 20),
                  text("QuotePrice", 20), text("Remark"), integer("AddUserID"), text("AddUserName"),
                  stamp("CreateTime"), integer("UpdateUserID"), stamp("UpdateTime"), integer("Finished"),
                  text("OrderLevel"), integer("CompanyID")}});
    // This table has two GUIDs with different roles: QuoteDuiGUID is the row's own key, and
    // QuotePriceGUID names the inquiry in QuotePrice and may repeat.
    t.push_back({QStringLiteral("QuotePriceDui"),
                 {id("QuoteDuiID"), guid("QuoteDuiGUID"), guid("QuotePriceGUID"), text("PModel"), text("PProductor"),
                  text("PProductDate"), text("PPackage"), real("PQuantity"), text("PMemo"), text("CompanyCode"),
                  real("PCostPrice"), real("PPrice"), text("Remark"), integer("AddUserID"), text("AddUserName"),
                  stamp("CreateTime"), integer("CompanyID")}});
    // Both the order and the order line are named by GUID. Neither is a key here, so one line can
    // have several returns; only SalesReturnGUID is unique.
    t.push_back({QStringLiteral("SalesReturn"),
                 {id("SalesReturnID"), guid("SalesReturnGUID"), stamp("CreateTime"), text("PModel"),
                  text("PProductor"), text("PPackage"), text("PProductDate"), real("PQuantity"), text("Punit"),
                  real("Pprice"), real("Amount"), real("TaxAmount"), integer("AddUserID"), text("AddUserName"),
                  text("Remark"), text("OrderCode"), guid("SalesOrderGUID"), guid("SalesOrderDetailGUID"),
                  text("CompanyCode"), text("CompanyName")}});
    t.push_back({QStringLiteral("NoticeInfo"),
                 {guid("noticeguid"), text("title"), text("message"), stamp("createtime"), integer("receuserid"),
                  integer("noticetype")}});
    // There is neither an identity nor a GUID column, so nothing in the schema tells rows apart.
    // create() puts one row in, and a second insert would not be refused by any index made here.
    t.push_back({QStringLiteral("Companys"),
                 {text("CompanyEngName"), text("Linkman"), text("Postcode"), blob("LogoImg")}});
    return t;
}
} // namespace

// The switch names every ColumnKind and has no default, so a compiler can warn when a new kind is
// added without a case. The empty string at the end is reached only by a value outside the enum.
// Guid and GuidNotNull share one dialect call and differ just in its last argument.
QString columnDefinition(DbBackend backend, const Column& column)
{
    switch (column.kind) {
    case K::Identity: return SqlDialect::identityColumn(backend, column.name);
    case K::Guid: return SqlDialect::guidColumn(backend, column.name, false);
    case K::GuidNotNull: return SqlDialect::guidColumn(backend, column.name, true);
    case K::Text: return SqlDialect::textColumn(backend, column.name, column.width);
    case K::Int: return SqlDialect::intColumn(backend, column.name);
    case K::SmallInt: return SqlDialect::smallintColumn(backend, column.name);
    case K::Float: return SqlDialect::floatColumn(backend, column.name);
    case K::DateTime: return SqlDialect::dateTimeColumn(backend, column.name);
    case K::Blob: return SqlDialect::blobColumn(backend, column.name);
    }
    return {};
}

// There is no IF NOT EXISTS here, unlike in the index statements, so running the result for a
// table that is already there fails instead of passing silently over a table of another shape.
QString createTableSql(DbBackend backend, const Table& table)
{
    QStringList parts;
    for (const Column& c : table.columns)
        parts << columnDefinition(backend, c);
    // The two-argument form of arg() fills both places in one pass, so a percent sign inside a
    // column definition is not taken for a placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, parts.join(QStringLiteral(", ")));
}

const std::vector<Table>& tables()
{
    // A local static is initialised once, even when several threads arrive together, and lives
    // until the program ends. References and pointers into the list therefore stay valid for
    // callers; the list must stay const for that to hold.
    static const std::vector<Table> all = makeTables();
    return all;
}

const std::vector<Key>& keys()
{
    static const std::vector<Key> all = [] {
        // Each pair must name a table and a GUID column from makeTables, because create() builds a
        // unique index from every entry. A new table with a GUID key of its own needs a line here
        // as well, or its key is neither held unique nor indexed.
        const char* const pairs[][2] = { { "OperationLog", "LogGUID" }, { "ic", "ICGUID" },
            { "ICHistory", "ICQryHistoryGUID" }, { "IClack", "LackGuid" }, { "InStockOrder", "InStockGUID" },
            { "InStockOrderDetail", "InStockDetailGUID" }, { "SalesOrder", "SalesOrderGUID" },
            { "SalesOrderDetail", "SalesOrderDetailGUID" }, { "Customer", "CustomerGUID" },
            { "CustomerMan", "CustomerContactGUID" }, { "QuotePrice", "QuotePriceGUID" },
            { "QuotePriceDui", "QuoteDuiGUID" }, { "SalesReturn", "SalesReturnGUID" } };
        std::vector<Key> k;
        for (const auto& p : pairs)
            k.push_back({ QLatin1String(p[0]), QLatin1String(p[1]) });
        return k;
    }();
    return all;
}

// The table ic with column ICGUID gives "ux_ic_icguid". PostgreSQL folds unquoted names to lower
// case, so the lower-case form is also the one its catalogue shows.
QString keyIndexName(const Key& key)
{
    return (QStringLiteral("ux_") + key.table + QLatin1Char('_') + key.column).toLower();
}

// Running this again does nothing once an index of that name exists. On a table with rows it fails
// if two of them share a key, while rows with a NULL key do not collide, since both databases
// count NULLs as distinct in a unique index.
QString keyIndexSql(const Key& key)
{
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(keyIndexName(key), key.table, key.column);
}

// GuidNotNull and SmallInt have no helper above, so those columns are written out in braces.
// QuoteBao must name its inquiry, which is why its QuotePriceGUID is the kind that refuses NULL.
const std::vector<Table>& upgradeTables()
{
    static const std::vector<Table> t {
        { QStringLiteral("PrintSet"), { id("SetID"), text("PrintItem", 50), text("ItemContent", 8000) } },
        { QStringLiteral("QuoteBao"),
            { id("BaoID"), { QStringLiteral("QuotePriceGUID"), K::GuidNotNull, 0 }, text("BaoCmpCode", 50),
                text("BaoLinkMan", 50), text("BaoPhone", 50), text("QuotePrice", 20), stamp("AddTime"),
                text("Remark", 100), integer("AddUserID"), text("AddUserName", 50) } },
        { QStringLiteral("CustomTrace"),
            { id("TraceID"), text("Title", 50), text("Message", 5000), text("Remark", 2000),
                { QStringLiteral("NeedPrompt"), K::SmallInt, 0 }, stamp("PromptDate"), integer("CustomerID"),
                integer("AddUserid"), text("AddUsername", 50), stamp("TraceTime"), stamp("CreateTime") } },
    };
    return t;
}

// Every entry has to be a text column, since textWidth returns the width of an added column
// without looking at its kind. "IC" here and "ic" in makeTables are the same table to the look-ups
// in this namespace, which ignore letter case.
const std::vector<AddedColumn>& upgradeColumns()
{
    static const std::vector<AddedColumn> c {
        { QStringLiteral("IC"), text("ReplaceModel", 50) },
        { QStringLiteral("QuotePrice"), text("huoqi", 20) },
        { QStringLiteral("Companys"), text("MysellSign", 20) },
        { QStringLiteral("Companys"), text("SELLFOOT", 50) },
        { QStringLiteral("Companys"), text("SELLDISPLINE", 1) },
        { QStringLiteral("Companys"), text("SELLDATE", 16) },
    };
    return c;
}

const Table& upgradeTable(const QString& name)
{
    for (const Table& t : upgradeTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    throw std::out_of_range("no such table of the upgrade");
}

namespace {
// Returns a pointer into the static list, so it stays valid after the call, or null when nothing
// matches. The two callers treat null differently: upgradeColumn throws, while textWidth falls
// back to 0.
const Column* findUpgradeColumn(const QString& table, const QString& column)
{
    for (const AddedColumn& a : upgradeColumns())
        if (a.table.compare(table, Qt::CaseInsensitive) == 0 && a.column.name.compare(column, Qt::CaseInsensitive) == 0)
            return &a.column;
    return nullptr;
}
} // namespace

const Column& upgradeColumn(const QString& table, const QString& column)
{
    if (const Column* c = findUpgradeColumn(table, column))
        return *c;
    throw std::out_of_range("no such column of the upgrade");
}

// Searches the base tables, then the upgrade's tables, then the single added columns, and the
// first hit wins. For "IC" and "ReplaceModel" the base table ic matches but lacks the column, no
// upgrade table has that name, and the added column then gives 50.
int textWidth(const QString& table, const QString& column)
{
    // An empty optional means the column is not in this list and the search goes on. A 0 is a
    // final answer, for a column that is unbounded or not text: "UserAccount" with "Tel" ends here
    // with 0.
    const auto widthIn = [&column](const std::vector<Column>& columns) -> std::optional<int> {
        for (const Column& c : columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.kind == K::Text ? c.width : 0;
        return std::nullopt;
    };
    for (const std::vector<Table>* list : { &tables(), &upgradeTables() })
        for (const Table& t : *list)
            if (t.name.compare(table, Qt::CaseInsensitive) == 0)
                if (const std::optional<int> w = widthIn(t.columns))
                    return *w;
    const Column* added = findUpgradeColumn(table, column);
    return added ? added->width : 0;
}

// Searches tables() only and returns the first identity column of the matching table. The name
// comes back as spelled in the description, whatever letter case the caller used for the table.
QString identityColumnOf(const QString& table)
{
    for (const Table& t : tables()) {
        if (t.name.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const Column& c : t.columns)
            if (c.kind == K::Identity)
                return c.name;
    }
    return {};
}

// Every table and column named here is in tables(), so create() can run these right after the
// tables. The identity column at the end of the creation-time indexes gives rows with equal times
// a fixed order; after a GUID it lets the lines of one order be read in sequence without a sort.
QStringList orderIndexStatements()
{
    return { QStringLiteral(
                 "CREATE INDEX IF NOT EXISTS ix_instockorder_created ON InStockOrder (CreateTime, InStockID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_instockorder_code ON InStockOrder (OrderCode)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_instockorderdetail_order ON InStockOrderDetail "
                       "(InStockGUID, InStockDetailID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salesorder_created ON SalesOrder (CreateTime, SalesOrderID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salesorder_code ON SalesOrder (OrderCode)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salesorderdetail_order ON SalesOrderDetail "
                       "(SalesOrderGUID, SalesOrderDetailID)"),
        // The company list joins the contacts by company, the imports test
        // codes, and ordinary users see their own companies.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_customerman_company ON CustomerMan (CustomerGUID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_customer_code ON Customer (CompanyCode, CustomerType)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_customer_owner ON Customer (AddUserID)") };
}

// create() does not run these, since QuoteBao comes only with the upgrade. The condition on
// ix_quoteprice_open names NULL explicitly because NULL <> 1 is not true in SQL, so a row never
// marked would otherwise be left out. A query can use that index only if its own condition implies
// the same one, so the two have to be changed together.
QStringList inquiryIndexStatements()
{
    // The list in creation order; an ordinary user's rows are counted from
    // the index alone.
    return { QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quoteprice_created ON QuotePrice "
                            "(CreateTime, QuotePriceID, AddUserID, UpdateUserID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quoteprice_adder ON QuotePrice (AddUserID, CreateTime)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quoteprice_updater ON QuotePrice (UpdateUserID, CreateTime)"),
        // The reminders look for open inquiries at every tick on every desk.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quoteprice_open ON QuotePrice (QuotePriceID) "
                       "WHERE Finished IS NULL OR Finished <> 1"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quotebao_quote ON QuoteBao (QuotePriceGUID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quotepricedui_quote ON QuotePriceDui (QuotePriceGUID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_noticeinfo_receiver ON NoticeInfo (receuserid)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salesorder_due ON SalesOrder (recvmoneydate)") };
}

// create() makes no such test itself, and its CREATE TABLE statements fail on tables that exist,
// so a caller should ask here first.
bool isEmptyDatabase(DbConnection& connection)
{
    return SqlDialect::tableNames(connection.database()).isEmpty();
}

bool create(DbConnection& connection, const QString& adminName, const QString& adminPasswordMd5, QString* error)
{
    const DbBackend backend = connection.backend();
    try {
        if (backend == DbBackend::PostgreSQL) {
            // Extensions first: CREATE EXTENSION is transactional too, but a
            // failure here should name the missing extension plainly.
            connection.executeDirect(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
            // BulkRows casts to citext on PostgreSQL, so that type is needed by later statements
            // as well as here.
            connection.executeDirect(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        }
        // The object lives inside the try block, so an exception from any step below destroys it
        // before the commit is reached and before the handler runs.
        DbTransaction transaction(connection);
        if (!transaction.active())
            throw DbError(connection.lastError());
        for (const Table& table : tables())
            connection.executeDirect(createTableSql(backend, table));
        // An index needs its table, so the keys follow the loop over the tables. They are built
        // while the tables are still empty.
        for (const Key& key : keys())
            connection.executeDirect(keyIndexSql(key));
        for (const QString& sql : orderIndexStatements())
            connection.executeDirect(sql);

        DbQuery q(&connection);
        // The three texts become empty strings instead of NULL; LogoImg is not named and stays
        // NULL.
        q.setSQL(QStringLiteral("insert into Companys (CompanyEngName, Linkman, Postcode) values ('', '', '')"));
        q.ExecSQL();
        q.setSQL(QStringLiteral(
            "insert into UserAccount (UserName, UserPwd, UserType, CreateTime, OnlineStatus, AccountStatus, RealName, "
            "Tel, LoginTimes) values (:name, :pwd, 1, :now, 0, 1, :real, '', 0)"));
        // The name and the hash are bound, so a quote in adminName cannot break the statement.
        // UserID is not in the insert and is assigned by the identity column.
        q.setParams({{QStringLiteral("name"), adminName},
                     {QStringLiteral("pwd"), adminPasswordMd5},
                     {QStringLiteral("now"), platform::now()},
                     {QStringLiteral("real"), QStringLiteral("系统管理员")}});
        q.ExecSQL();
        // The commit can fail too, and then nothing has been stored, so it takes the same way out
        // as a failed statement.
        if (!transaction.commit())
            throw DbError(connection.lastError());
        return true;
    } catch (const std::exception& e) {
        // A caller may pass null when it needs only the result. On success the text is not
        // touched, so it must not be used to tell the outcomes apart.
        if (error)
            *error = exceptionMessage(e);
        return false;
    }
}

} // namespace BaseSchema
