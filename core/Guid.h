#pragma once

#include <QString>

/// A new GUID text as every table keeps them: braces, upper-case
/// hexadecimal, 38 characters ("{8-4-4-4-12}"). GUIDs made later sort
/// after earlier ones of an earlier millisecond (time first, then random).
QString NewGuidText();
