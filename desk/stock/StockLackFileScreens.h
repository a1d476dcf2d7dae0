#pragma once

/// Registers the shortage screens, the stock import, export and clearing
/// dialogs and the stock screens the program creates without opening (the
/// management screen, the code replacement, the search statistics) with the
/// screen registry. Safe to call more than once.
void RegisterStockLackAndFileScreens();
