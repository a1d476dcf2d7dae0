#pragma once

/// Registers the trading screens with the screen registry, in the program's
/// creation order, so that the main window and the stock screens open them
/// by name. Safe to call more than once.
void RegisterTradingScreens();
