#pragma once

#include "core/GlobalUnit.h"
#include "core/model/QuotePriceUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui
{
class TQuotePricePairForm;
}
class QComboBox;
class QPainter;
class QRect;
class TExcelGrid;

/// "询报价配对": inquiries matched with stock lines that could serve them.
/// Each inquiry is paired with up to five stock lines of its model (of the
/// models starting with it when no line has the model itself); the grid
/// shows every inquiry (light red) followed by its pairs. The user drops
/// pairs or whole inquiries, edits an inquiry's quantity, prices and
/// rating, and stores the inquiries with their pairs: added in add mode,
/// rewritten in modify mode, where the stored pairs of each inquiry are
/// replaced by those on the screen.
///
/// The records live in `quotelist`; a grid row names its record by key
/// (the inquiry's or the pair's GUID), so a removed record leaves no row
/// pointing at it.
class TQuotePricePairForm : public TbaseDialog
{
    Q_OBJECT
public:
    /// The grid's columns.
    enum Column {
        colModel,
        colStock,
        colOrder,
        colProductor,
        colPackage,
        colYear,
        colPrice,
        colExpect,
        colQuote,
        colCode,
        colLinkman,
        colPhone,
        colLevel,
        kColumnCount
    };

    explicit TQuotePricePairForm(QWidget* parent = nullptr);
    ~TQuotePricePairForm() override;

    /// OTAdd: saving adds the inquiries; OTmodi: saving rewrites them;
    /// OTLook: view only.
    TOperType opertype = OTAdd;
    /// The inquiries on the screen, each with its pairs.
    QList<TmodelQuotePriceEx> quotelist;

    /// Shows the stored inquiries with these keys (keys matching no inquiry
    /// are left out) with their stored pairs. They are stored already, so
    /// saving then rewrites them: the screen is in modify mode unless it
    /// only shows. False when the inquiries could not be read (the pool
    /// showed why; the screen is then empty).
    Q_INVOKABLE bool LoadQuoteList(const QStringList& guids);

    void FormShow() override;

    [[nodiscard]] TExcelGrid* grid() const;
    /// The rating picker shown over the "评级" cell.
    [[nodiscard]] QComboBox* levelBox() const { return m_levelBox; }
    /// Whether grid row `row` shows an inquiry (not a pair, not empty).
    [[nodiscard]] bool isInquiryRow(int row) const;

public slots:
    void delbtnClick();
    void pairbtnClick();
    void savebtnClick();

protected:
    void OperatorChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The record a grid row shows, by key; an empty key for none.
    struct RowKey {
        bool inquiry = false;
        QString guid;
        bool operator==(const RowKey&) const = default;
    };

    void DoSelectStock();
    void DoDispQuotelist();
    void RemovePair(const QString& quoteDuiGuid);
    void RemoveQuote(const QString& quotePriceGuid);
    [[nodiscard]] RowKey rowKey(int row) const;
    TmodelQuotePriceEx* inquiryOf(const QString& guid);
    TmodelQuotePaire* pairOf(const QString& guid);
    /// Up to five stock lines of the inquiry's model as new pairs.
    [[nodiscard]] QList<TmodelQuotePaire> stockPairs(const TmodelQuotePriceEx& inquiry) const;
    void putInquiryRow(int row, const TmodelQuotePriceEx& inquiry);
    void putPairRow(int row, const TmodelQuotePaire& pair);
    void ExcelGrid1Click();
    void ExcelGrid1DrawCell(QPainter* canvas, int col, int row, const QRect& rc, bool& handled);
    void ExcelGrid1CellChange(int col, int row, const QString& text);
    void LevelBoxChange(int index);
    /// The list price is shown to who may see it.
    void applyPriceColumn();

    std::unique_ptr<Ui::TQuotePricePairForm> ui;
    QComboBox* m_levelBox = nullptr;
    QList<RowKey> m_rows;
    /// Inquiries this screen added in add mode: saved again, they are
    /// rewritten, not added twice.
    QSet<QString> m_stored;
};

extern TQuotePricePairForm* QuotePricePairForm;
