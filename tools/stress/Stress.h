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
constexpr double kStartQuantity = 6;

/// The identity parts other than the part number.
QString brand();
QString package();
QString dateCode();
QString location();
QString supplier();
/// Where split-off lines of a part are kept: a place of their own, so
/// orders (which name the part's identity) never meet them, and only a
/// merge brings them back into the part's line.
QString sideLocation();

/// Makes the base schema and the upgrade when the database is empty, and
/// the stocked lines; false with `error`.
bool prepare(const QString& connectionString, QString* error);

/// One desk: works until `untilMs` (epoch milliseconds), starting at
/// `startMs`, logging to `logPath`. With `unchecked` the desk walks the
/// roads as they were before saves looked at what their screens read:
/// changes and deletes work from the order as stored at the moment of
/// saving, merges delete the lines they read whatever they hold and store
/// the sum the screen showed (to show that the check finds what that
/// leaves behind). The process exit code.
int runDesk(const QString& connectionString, const QString& logPath, int desk, qint64 startMs, qint64 untilMs,
    quint32 seed, bool unchecked = false);

/// One desk of the pair run: `saves` orders of the first two stocked parts,
/// saved one after another from `startMs` on: a sales desk types the lines
/// A, B, a purchase desk B, A. Prints how many were saved; exit code 0 when
/// all were.
int runPairDesk(const QString& connectionString, bool sales, int saves, qint64 startMs);

struct CheckResult {
    int committed = 0; // operations the desks were told were stored
    int refused = 0; // operations the desks were told were not stored
    int unknown = 0; // outcome never heard (desk killed)
    int failedSaves = 0; // saves refused that nothing in the desk's work should refuse
    int refusedReturns = 0; // returns past what was left of their line
    int refusedPastes = 0; // pasted numbers another desk stored first
    int refusedStale = 0; // saves refused because what their screen read was changed meanwhile
    QStringList violations;
};

/// Compares the database with the desks' logs in `folder`.
CheckResult check(const QString& connectionString, const QString& folder);

} // namespace Stress
