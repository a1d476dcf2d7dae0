#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <functional>

class QDomDocument;
class QWidget;

// The update check of the login and the hand-over to the updater: the
// manifest published on the update server is fetched, the files this
// installation already has dropped from it, and when the manifest's version
// calls for an update the manifest is saved as MTUpdate.xml in the program
// folder, the updater is copied to MTUpdate (so that `update` itself can be
// replaced) and started with the manifest's path, and the program ends.
namespace UpdateHandOver
{

/// The request path of the manifest on the update server.
inline const char* kManifestPath = "/tools/stockdeskupdate.xml";
/// The manifest as saved for the updater, in the program folder.
inline const char* kManifestFile = "MTUpdate.xml";
/// The updater as installed, and the copy that is started.
inline const char* kUpdaterFile = "update";
inline const char* kUpdaterCopy = "MTUpdate";
/// The staging folder inside the program folder that the updater downloads
/// into before it stops the running copies and puts the files in place.
inline const char* kStagingFolder = "MTUpdateFiles/";

/// This build's version (major.minor.release), compiled in.
QVersionNumber ownVersion();
/// A manifest version ("1.3.0"; parts compared as numbers). A text that is
/// empty or not a version gives a null version, which calls for nothing.
QVersionNumber manifestVersion(const QString& text);

enum class Decision { None, Offered, Forced };
/// Forced when `forceVersion` is newer than `own`; else offered when
/// `version` is newer; else none.
Decision decide(const QVersionNumber& own, const QString& version, const QString& forceVersion);

/// The manifest's address on the server at `baseAddress` (scheme and host);
/// an empty URL when the base address is empty, or neither an https address
/// nor an http address of this machine's loopback (whoever answers decides
/// what the desktops run).
QUrl manifestUrl(const QString& baseAddress);

/// GET of `url`; the body, or an empty array with `error` set when the
/// request failed or the server answered with an error status. The event
/// loop keeps running while it waits.
QByteArray fetch(const QUrl& url, QString* error = nullptr);

/// Removes from `Files` every child whose file in `programFolder` exists
/// and has exactly the listed MD5 text; returns how many went.
int dropCurrentFiles(QDomDocument& manifest, const QString& programFolder);

/// Sets the text of the root's child element `name`, adding it when absent.
void setElementText(QDomDocument& manifest, const QString& name, const QString& text);
/// The text of the root's child element `name` (empty when absent).
QString elementText(const QDomDocument& manifest, const QString& name);

/// Saves the manifest (UTF-8) as MTUpdate.xml in `programFolder`; its path,
/// or empty when it could not be written.
QString saveManifest(const QDomDocument& manifest, const QString& programFolder);

/// How starting the updater went.
enum class UpdaterStart { Started, Missing, Failed };
/// Copies the updater over MTUpdate and starts the copy in `programFolder`
/// with `manifestFile` as its only argument. Missing when there is no
/// updater in the folder; Failed when it could not be copied or started
/// (for example a file that is not a program).
UpdaterStart startUpdater(const QString& programFolder, const QString& manifestFile);

/// What a user is told when a forced update cannot hand over to the
/// updater of `programFolder` (Missing or Failed): the program cannot be
/// used until it is updated, the updater is missing or does not start, and
/// the program should be installed again or the administrator asked.
QString forcedUpdateFailureText(UpdaterStart why, const QString& programFolder);

/// Ends the process at once (exit code -1): nothing is saved or logged.
/// Tests replace it.
void endProcess();
void setEndProcessHandler(std::function<void()> handler);

/// What the last CheckUpdate did (for the log and the tests).
enum class Outcome { NoServer, Failed, UpToDate, Declined, HandedOver, UpdaterMissing, UpdaterFailed };

/// The whole check and hand-over, run at each press of the login button.
/// `logbtn` is disabled once the user accepted an update. Errors are
/// swallowed: the login goes on. Ends the process on a hand-over; a forced
/// update whose updater cannot be started says so before it ends it.
Outcome CheckUpdate(QWidget* logbtn = nullptr);

} // namespace UpdateHandOver
