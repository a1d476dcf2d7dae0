#pragma once

#include "trading/printing/BandReport.h"

#include <QImage>
#include <QStringList>

// The parts the sales sheet and the sales contract share: the seven
// columns of order lines, the money row, the logo and the centring of the
// company's English name.
namespace report
{

/// The width of the bands of the sales sheet and the contract (195 mm).
constexpr double kSellWidth = 737;

/// The column header: seven bold captions separated by six lines. `lines`
/// false leaves the separating lines out.
[[nodiscard]] Band sellColumnHeader(int frame, bool lines);
/// One order line: fields 0, 1 and 3 to 7 of `record` (field 2, the
/// package, is not printed).
[[nodiscard]] Band sellDetail(const QStringList& record, int frame, bool lines);
/// The money row at the band's top: "合计金额(人民币)：", the amount in
/// capitals, "￥" and the amount; a rule under it. `separators` adds the two
/// vertical lines of the sales sheet (QRShape15, QRShape16).
void addMoneyRow(Band& band, const QString& capitals, const QString& amount, bool separators);

/// The logo picture of the program folder ("Logo.bmp"); null when there is
/// none or it cannot be read.
[[nodiscard]] QImage loadLogo();
/// Puts the logo at the band's top left as `imglog`, sized to the picture,
/// and moves the named labels to its right.
void placeLogo(Band& title, const QImage& logo, const QStringList& beside);
/// Sets `qrlblengname` to `name`, centred under `lblCompanyname` (the left
/// edge cut toward zero); false, leaving it empty, when `name` is blank.
bool placeEnglishName(Band& title, const QString& name);

} // namespace report
