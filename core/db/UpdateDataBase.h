#pragma once

#include <QString>
#include <QStringList>

class DbConnection;
class QThread;

// The schema upgrade of the data module: brings any doVerud up to date with
// what this release needs (new columns, two indexes, the trigger that keeps
// administrator accounts, the tables PrintSet, QuoteBao and CustomTrace).
// Every step tests before it changes, so it runs at every start.

/// What one upgrade run did.
struct SchemaUpgradeResult {
    bool completed = false; // every step ran; false: `error` ended the run
    QString error;
    QStringList applied; // the changes made, in order ("IC.ReplaceModel", ...)
};

/// The upgrade steps on an open connection. `adminName` is the fixed
/// administrator account, made an administrator at every run. Never throws:
/// an error that ends the run comes back in the result.
SchemaUpgradeResult RunSchemaUpgrade(DbConnection& connection, const QString& adminName);

/// The upgrade thread's procedure: opens a connection of its own with
/// `connectionString`, runs the upgrade, closes the connection. Reports
/// nothing to the user; a failed run is tried again at the next start.
SchemaUpgradeResult UpdateDataBase(const QString& connectionString, const QString& adminName);

/// Starts UpdateDataBase on a background thread with the main connection's
/// string (DataModule1) or the string given, and the installation's fixed
/// administrator account. Returns at once; nothing waits for the thread. It
/// ends by itself; when the application's message loop ends first, the
/// run is stopped (StopUpdateDataBase).
QThread* StartUpdateDataBase(const QString& connectionString = {});

/// Waits for the upgrade thread started last (tests, shutdown); true when
/// none runs any more.
bool WaitForUpdateDataBase(unsigned long msecs = 30000);

/// The end of the program: the upgrade thread started last stops between
/// two steps, the statement it runs is broken off (also on a server that no
/// longer answers), and the thread is waited for; its connection closes in
/// its own thread. Every step is whole or not done, and the next start
/// carries on. True when no upgrade thread runs any more.
bool StopUpdateDataBase(unsigned long msecs = 30000);
