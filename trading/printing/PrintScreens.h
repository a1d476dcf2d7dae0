#pragma once

/// Registers the printed layouts (sales sheet, sales contract, account
/// statement) with the screen registry and hands the sales order screen its
/// print commands. Safe to call more than once.
void RegisterPrintScreens();
