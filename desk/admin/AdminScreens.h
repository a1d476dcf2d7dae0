#pragma once

/// Registers the administration screens (staff, staff editor, query
/// history, operation log) with the screen registry, in the program's
/// creation order. Safe to call more than once.
void RegisterAdminScreens();
