// Fonts that show pictures or letters of their own under the codes of Latin letters (Symbol, Wingdings,
// Webdings, Zapf Dingbats): their codes turned into the Unicode characters they stand for, so that a font
// that has those characters draws them.
#pragma once

#include <cstdint>
#include <string>

enum class TSymbolFont : uint8_t { None, Symbol, Wingdings, Webdings, Dingbats };

// The symbol font a face name names (case and spaces aside); None for any other face.
TSymbolFont SymbolFontOf(const std::string& FaceName);

// The character code Code (a byte, or F000 plus the byte as wide texts give it) of the font stands for; 0
// when it is no code of the font or stands for nothing known.
char16_t SymbolFontCharacter(TSymbolFont Font, uint32_t Code);

// The family that draws the characters of every symbol font.
inline const std::string SymbolStandInFamily = "DejaVu Sans";
