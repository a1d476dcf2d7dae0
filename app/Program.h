#pragma once

/// The run of the desktop program once the application object exists:
/// start-up, the message loop and the orderly end. main() is this and the
/// application's own set-up; the tests run the same start and end.
namespace Program
{

/// Start-up: the main form's creation (connection, schema upgrade thread,
/// login), then every other long-lived screen in its creation order, and
/// the main window shown. False when the program must end (the reason was
/// shown); finish() then ends it.
bool start();

/// The end of the run, after the message loop (or a start that ended
/// early), before the application object and the program's globals go:
/// the main window's timers stop, the schema upgrade thread is stopped and
/// waited for (its connection closes in its own thread), the main thread's
/// connections close, and the screens, the login box and the debug window
/// are freed. Does nothing when there is nothing left to end.
void finish();

/// start(), the message loop when the start succeeded, finish(); the
/// program's exit code.
int run();

} // namespace Program
