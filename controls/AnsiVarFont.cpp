#include "controls/AnsiVarFont.h"

QFont ansiVarFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kAnsiVarFontPixelSize);
    font.setStyleHint(QFont::SansSerif, QFont::NoFontMerging);
    // Full hinting fixes glyph advances to whole pixels, so widths add up the
    // same way in every measurement.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
