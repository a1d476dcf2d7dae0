#pragma once

#include "core/db/DbQuery.h"
#include "core/model/QuotePriceUnit.h"

#include <QList>
#include <QString>

/// Inquiries (table `QuotePrice`), the quotes given for them (`QuoteBao`)
/// and the stock lines paired with them (`QuotePriceDui`). Stateless; all
/// SQL through the query pool.
///
/// Writers report failure by their result. Readers (GetQuotePriceEX,
/// GetPaireList, GetQuotePriceEXList) show the pool's error box and throw
/// DbError when their query fails.
class BllQuotePrice
{
public:
    /// Stores the inquiry (stamped now, texts cut to their widths, finished
    /// when it carries a quote) and, when quoted, its first quote. True when
    /// the inquiry was stored.
    static bool AddQuotePrice(TModelQuotePrice& quoteprice);
    /// AddQuotePrice for each; a failing item does not stop the others.
    static bool AddQuotePriceList(QList<TModelQuotePrice>& value);
    /// Adds one quote to an inquiry and stamps the inquiry.
    static bool AddAgainQuote(const QString& quotepriceguid, const QString& baocmpcode, const QString& baolinkman,
        const QString& baophone, const QString& quoteprice, const QString& remark, const QString& addusername,
        int adduserid);
    static bool SetQuoteFinished(const QString& quotepriceguid);
    /// The outcome of quoting an inquiry.
    enum class QuoteOutcome { Stored, NoInquiry, Failed };
    /// Adds one quote to an existing inquiry, stamps the inquiry and marks
    /// it finished, all in one batch: NoInquiry (nothing written) when no
    /// inquiry has that key.
    static QuoteOutcome AddQuoteFinished(const QString& quotepriceguid, const QString& baocmpcode,
        const QString& baolinkman, const QString& baophone, const QString& quoteprice, const QString& remark,
        const QString& addusername, int adduserid);
    /// Deletes the quote with that key (`BaoID`) of the inquiry; when it was
    /// the inquiry's last quote, the inquiry is open again. One batch; true
    /// when the quote was deleted.
    static bool DeleteQuote(int baoid, const QString& quotepriceguid);
    /// Deletes an inquiry with its quotes and its pairs in one batch; true
    /// when the inquiry was deleted.
    static bool DeleteInquiry(const QString& quotepriceguid);
    static bool DeleteAllQuote(const QString& quotepriceguid);
    /// The inquiry and its pairs, all or nothing.
    static bool AddQuotePriceEX(TmodelQuotePriceEx& quotepriceEX);
    /// UpdateQuotePrice, then each pair when the inquiry changed.
    static bool UpdateQuotePriceEX(TmodelQuotePriceEx& value);
    /// Rewrites a stored inquiry and replaces its stored pairs by its pair
    /// list, all or nothing: false (nothing changed) when the inquiry is not
    /// stored or a write fails. Pairs keep their creator and time; a pair
    /// without a creation time is stamped as AddQuotePaire stamps it. An
    /// inquiry that has quotes stays finished.
    static bool ReplaceQuotePriceEX(TmodelQuotePriceEx& value);
    static bool UpdateQuotePrice(TModelQuotePrice& quoteprice);
    /// Always a record: empty with no pairs when the key matches nothing.
    static TmodelQuotePriceEx GetQuotePriceEX(const QString& Guid);
    static bool AddQuotePaire(TmodelQuotePaire& paire);
    static bool UpdateQuotePaire(const TmodelQuotePaire& paire);
    static QList<TmodelQuotePaire> GetPaireList(const QString& QuotePriceGuid);
    static void StartBatch();
    static void CommitBatch();
    static void CancelBatch();
    static bool Exists(int id);
    static bool ExistsByGuid(const QString& Guid);
    static bool DelQuotePrice(int ID);
    static bool DelQuotePrice(const QString& guid);
    static bool DelQuotePaire(int id);
    static bool DelQuotePaire(const QString& guid);
    static bool DelQuotePaireByMainGuid(const QString& guid);
    /// Deletes the inquiry and then its pairs; the result is the pairs'.
    static bool DelQuotePriceEx(const TmodelQuotePriceEx& quotepriceEX);
    static bool DelQuotePriceEx(const QString& guid);
    /// Every inquiry meeting the caller's condition (all when blank), each
    /// with its pairs.
    static QList<TmodelQuotePriceEx> GetQuotePriceEXList(const QString& wherestr, const SqlParams& params = {});

    static TModelQuotePrice fromRow(const MemDataSet& q);
    static TmodelQuotePaire paireFromRow(const MemDataSet& q);
};
