#pragma once

/// Registers every screen and printed layout of the program with the screen
/// registry, room by room, in the program's creation order: the shell's
/// (already registered by the main window; registering again changes
/// nothing), administration, trading, printing, reminders, stock and upload
/// screens. The one place that sees both desk/ and trading/. Safe to call
/// more than once.
void RegisterProgramScreens();
