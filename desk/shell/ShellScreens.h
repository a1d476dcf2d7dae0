#pragma once

/// Registers the shell's own screens (password, folder, option and file
/// pickers, company information) with the screen registry, in the program's
/// creation order. The main window calls it when it is made. Safe to call
/// more than once.
void RegisterShellScreens();
