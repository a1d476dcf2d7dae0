/*
 * Writes entered inquiries to the database and checks beforehand that their texts fit. The two
 * functions are independent: storeInquiries does no width check itself, so a caller runs
 * widthError on its rows first and stores once every answer is empty.
 */
#include "trading/inquiries/QuotePriceSaving.h"

#include "core/bll/BllBatch.h"
#include "core/bll/NoticeUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/TextLimit.h"
#include "platform/Clock.h"

namespace QuotePriceSaving
{

QString widthError(const TModelQuotePrice& inquiry, int rowNumber)
{
    // Every text is checked against its column as the schema describes it:
    // none is cut, so the inquiry is found again by what was typed.
    using Limit = TextLimit::Field;
    // Each entry holds the address of a text in the inquiry, which therefore has to stay alive
    // until rowWidthError returns. A row with a blank quote is checked against 11 limits, one with
    // a quote against 15.
    QList<Limit> limits { { &inquiry.PModel, "QuotePrice", "PModel", "型号" },
        { &inquiry.PProductor, "QuotePrice", "PProductor", "品牌" },
        { &inquiry.PPackage, "QuotePrice", "PPackage", "封装" },
        { &inquiry.PProductDate, "QuotePrice", "PProductDate", "年份" },
        { &inquiry.ExpectPrice, "QuotePrice", "ExpectPrice", "期望价" },
        { &inquiry.QuotePrice, "QuotePrice", "QuotePrice", "报价" }, { &inquiry.Huoqi, "QuotePrice", "huoqi", "货期" },
        { &inquiry.PMemo, "QuotePrice", "PMemo", "描述" },
        { &inquiry.CompanyCode, "QuotePrice", "CompanyCode", "询价公司编码" },
        { &inquiry.Linkman, "QuotePrice", "Linkman", "询价联系人" },
        { &inquiry.Phone, "QuotePrice", "Phone", "询价联系电话" } };
    // A quoted inquiry writes its first quote with these.
    if (!inquiry.QuotePrice.trimmed().isEmpty())
        limits << Limit { &inquiry.Remark, "QuoteBao", "Remark", "备注" }
               << Limit { &inquiry.Baocmpcode, "QuoteBao", "BaoCmpCode", "报价公司编码" }
               << Limit { &inquiry.BaoLinkman, "QuoteBao", "BaoLinkMan", "报价人" }
               << Limit { &inquiry.Baophone, "QuoteBao", "BaoPhone", "报价联系电话" };
    return TextLimit::rowWidthError(rowNumber, limits);
}

Outcome storeInquiries(QList<TModelQuotePrice>& inquiries, int receiver, const QString& title)
{
    TBaseDbMrg* pool = CurrentPool();
    if (!pool)
        return Outcome::Failed;
    bool receiverGone = false;
    const bool stored = BllBatch::inBatch(*pool->GetConn(), [&] {
        for (TModelQuotePrice& inquiry : inquiries) {
            // Leaving the lambda with false makes the whole batch fail, including the inquiries
            // that were added in earlier rounds.
            if (!BllQuotePrice::AddQuotePrice(inquiry))
                return false;
            if (receiver <= 0)
                continue;
            TModelNotice notice;
            // Built after AddQuotePrice has returned, so the notice carries the key the inquiry
            // holds by then.
            notice.noticeguid = inquiry.QuotePriceGUID;
            notice.title = title;
            notice.message = inquiry.QuotePriceGUID;
            notice.createtime = platform::now();
            notice.receuserid = receiver;
            notice.noticetype = BllNotice::InquirySent;
            if (!BllNotice::AddNotice(notice)) {
                // The account is looked up just when a notice failed, to tell a vanished receiver
                // from other errors; a successful run needs no such query.
                receiverGone = !BllNotice::IsActiveAccount(receiver);
                return false;
            }
        }
        return true;
    });
    if (stored)
        return Outcome::Stored;
    return receiverGone ? Outcome::ReceiverGone : Outcome::Failed;
}

} // namespace QuotePriceSaving
