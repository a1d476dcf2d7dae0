#pragma once

#include <QString>

/// The script the upload screens run in the site's pages, in a script world
/// of their own (the page's scripts cannot see or change it). It is fixed
/// text: each request reaches it as one JSON value, never as script text
/// made from data.
///
/// `(library).run(request)` answers an object; `(library).install()`,
/// injected into every frame, reports each frame's completed load on the
/// console and serves fill requests posted to frames of another origin.
namespace UploadPageScript
{

/// Marks the console messages of the script.
inline constexpr char kMark[] = "stockdesk-upload:";
/// The name of the injected script (the console names it as the source
/// "userscript:" + this name).
inline constexpr char kScriptName[] = "stockdesk-upload";

/// The library, an expression that yields an object with run and install.
[[nodiscard]] QString library();

} // namespace UploadPageScript
