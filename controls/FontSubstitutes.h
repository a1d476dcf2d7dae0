#pragma once
// Font names the screens were laid out with on Chinese Windows desktops
// ("宋体") name no installed font here; they are mapped to the installed CJK
// fonts so that captions keep their glyphs and their measured widths.

// Installs the substitutes once; later calls do nothing.
void installFontSubstitutes();
