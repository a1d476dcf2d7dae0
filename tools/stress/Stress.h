#pragma once

#include <QString>
#include <QStringList>

class TDataModule1;

/// A site of desks working on one database at once, and the check of what
/// they left behind. Every desk works through the business layer as the
/// screens do; each part number of the run has one identity (the same
/// brand, package, date code, location and supplier), so "the line of a
/// part" is well defined.
namespace Stress
{

/// The part numbers stocked at the start (`stocked`, each with
/// `kStartQuantity`) and those no line has at the start (`fresh`), which
/// every desk adds at the same moment when the run begins.
QStringList stockedParts();
QStringList freshParts();
constexpr double kStartQuantity = 20;

/// The identity parts other than the part number.
QString brand();
QString package();
QString dateCode();
QString location();
QString supplier();

/// Makes the base schema and the upgrade when the database is empty, and
/// the stocked lines; false with `error`.
bool prepare(const QString& connectionString, QString* error);

/// One desk: works until `untilMs` (epoch milliseconds), starting at
/// `startMs`, logging to `logPath`. The process exit code.
int runDesk(
    const QString& connectionString, const QString& logPath, int desk, qint64 startMs, qint64 untilMs, quint32 seed);

struct CheckResult {
    int committed = 0; // operations the desks were told were stored
    int refused = 0; // operations the desks were told were not stored
    int unknown = 0; // outcome never heard (desk killed)
    QStringList violations;
};

/// Compares the database with the desks' logs in `folder`.
CheckResult check(const QString& connectionString, const QString& folder);

} // namespace Stress
