#pragma once

/// Registers the shell's own screens with the screen registry, in the
/// program's creation order. Safe to call more than once.
void RegisterShellScreens();

/// Registers the program's other long-lived screens (trading, printing,
/// reminders, stock and upload screens), in their creation order, after the
/// main window has registered the shell's.
void RegisterProgramScreens();
