#pragma once

/// Registers the shell's own screens with the screen registry, in the
/// program's creation order. Safe to call more than once.
void RegisterShellScreens();
