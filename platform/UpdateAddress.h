#pragma once

class QString;
class QUrl;

namespace platform
{

/// Whether an address may be used to fetch update manifests and files.
/// Whoever answers there decides what the desktops run, and the manifest
/// carries no signature, so only https (its certificate checked, as the
/// network layer always does) is accepted, and plain http only on this
/// machine's loopback addresses (127.0.0.0/8, ::1, "localhost").
bool isAllowedUpdateUrl(const QUrl& url);

/// True for the loopback host names and addresses above.
bool isLoopbackHost(const QString& host);

} // namespace platform
