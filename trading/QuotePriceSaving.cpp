/*
 * Checks the text widths of inquiries and stores a list of them in one batch, with a notice for
 * each when a receiver is given. widthError returns the message for the first text that is too
 * long, or an empty string when all fit. storeInquiries does not check widths itself, so a caller
 * that wants this message has to call widthError for each row first.
 */
#include "trading/QuotePriceSaving.h"

#include "core/DBModal.h"
#include "core/bll/BllBatch.h"
#include "core/bll/BllText.h"
#include "core/bll/NoticeUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "platform/Clock.h"

namespace QuotePriceSaving
{

namespace
{

bool fits(const QString& text, int width)
{
    return BllText::cut(text, width).size() == text.size();
}

} // namespace

// rowNumber only goes into the message, so it should be the number the user sees. The limits point
// into inquiry and are used only during the call.
QString widthError(const TModelQuotePrice& inquiry, int rowNumber)
{
    struct Limit {
        const QString* text;
        int width;
        const char* what;
    };
    QList<Limit> limits { { &inquiry.ExpectPrice, 20, "期望价" }, { &inquiry.QuotePrice, 20, "报价" },
        { &inquiry.Huoqi, 20, "货期" } };
    // A quoted inquiry writes its first quote with these.
    if (!inquiry.QuotePrice.trimmed().isEmpty())
        limits << Limit { &inquiry.Remark, 100, "备注" } << Limit { &inquiry.Baocmpcode, 50, "报价公司编码" }
               << Limit { &inquiry.BaoLinkman, 50, "报价人" } << Limit { &inquiry.Baophone, 50, "报价联系电话" };
    for (const Limit& l : limits)
        if (!fits(*l.text, l.width))
            return QStringLiteral("第%1行的%2超过%3个字符，请改短后再保存")
                .arg(rowNumber)
                .arg(QString::fromUtf8(l.what))
                .arg(l.width);
    return {};
}

// A receiver of 0 or less stores the inquiries without notices. The first inquiry or notice that
// fails ends the loop, and the batch callback returns false.
Outcome storeInquiries(QList<TModelQuotePrice>& inquiries, int receiver, const QString& title)
{
    TBaseDbMrg* pool = CurrentPool();
    if (!pool)
        return Outcome::Failed;
    bool receiverGone = false;
    const bool stored = BllBatch::inBatch(*pool->GetConn(), [&] {
        for (TModelQuotePrice& inquiry : inquiries) {
            if (!BllQuotePrice::AddQuotePrice(inquiry))
                return false;
            if (receiver <= 0)
                continue;
            TModelNotice notice;
            notice.noticeguid = inquiry.QuotePriceGUID;
            notice.title = title;
            notice.message = inquiry.QuotePriceGUID;
            notice.createtime = platform::now();
            notice.receuserid = receiver;
            notice.noticetype = BllNotice::InquirySent;
            if (!BllNotice::AddNotice(notice)) {
                // Asked only after a notice failed, to tell a receiver without an active account
                // from other failures.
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
