// Installed fonts through fontconfig and FreeType: a LOGFONT-like description matched to a font file, and the
// glyph outlines, advances and line metrics of that font at an em of 1024 units.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BitsEngine.h"

// The system font description a metafile carries (LOGFONT). Heights are in the caller's units: negative for
// the em height, positive for the cell height (ascent plus descent), 0 for the default.
struct TLogFont {
    int32_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    uint8_t CharSet = 0, OutPrecision = 0, ClipPrecision = 0, Quality = 0, PitchAndFamily = 0;
    std::string FaceName;  // UTF-8, at most the 32 characters a LOGFONT holds
};

enum : uint8_t { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128 };

// A glyph outline at an em of 1024, y growing downwards: closed contours of straight edges and quadratic
// curves. A curve takes two points, its control point and its anchor.
struct TGlyphOutline {
    enum TOp : uint8_t { Move, Line, Curve };
    std::vector<TOp> Ops;
    std::vector<TPoint> Points;
    bool Empty() const { return Ops.empty(); }
};

struct TGlyph {
    TGlyphOutline Outline;
    int32_t Advance = 0;  // em 1024
};

// Codes F020 to F0FF stand for the bytes of a text in a symbol font (the code page Windows gives such fonts):
// a font with a symbol character map finds them there, any other font under the letter they show.
constexpr uint32_t SymbolCodeBase = 0xF000;

// One installed font file. Faces are shared and live as long as the process; every operation may be called
// from any thread.
class TFontFace {
  public:
    // The font that fontconfig finds for the family, weight (100..900, 0 regular) and slant. Families
    // Windows documents use are found under their metric-compatible replacements. Raises ESWFError only when
    // no font at all is installed.
    static std::shared_ptr<TFontFace> Match(const std::string& Family, int Weight, bool Italic);

    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    const std::string& FamilyName() const { return Family_; }
    const std::string& FileName() const { return File_; }
    // The line metrics as a Windows text metric gives them, em 1024.
    int32_t Ascent() const { return Ascent_; }
    int32_t Descent() const { return Descent_; }
    int32_t Leading() const { return Leading_; }
    bool Bold() const { return Bold_; }
    bool Italic() const { return Italic_; }

    // The outline and advance of the character Code (a Unicode code point, or a symbol code); an empty
    // outline and the advance of the font's missing glyph when the font lacks it.
    TGlyph Glyph(uint32_t Code) const;
    int32_t Advance(uint32_t Code) const;
    // The character the glyph Index of the font shows (texts given as glyph indices); a space when none.
    uint32_t CodeForGlyph(uint32_t Index) const;
    // The em height, in the units of Height, of a LOGFONT height (see TLogFont).
    double EmHeight(int32_t Height) const;

    // Cubic outlines (CFF fonts) are approximated by quadratic curves that stay within this distance, in
    // units of the 1024 em, of the cubic curve (before the points are rounded to whole units).
    static constexpr double CubicTolerance = 0.5;

  private:
    struct TImpl;
    explicit TFontFace(std::unique_ptr<TImpl> Impl);
    uint32_t GlyphIndex(uint32_t Code) const;

    std::unique_ptr<TImpl> Impl_;
    std::string Family_, File_;
    int32_t Ascent_ = 0, Descent_ = 0, Leading_ = 0;
    bool Bold_ = false, Italic_ = false;
    mutable std::map<uint32_t, TGlyph> Glyphs_;
    mutable std::map<uint32_t, uint32_t> CodesOfGlyphs_;  // filled on first use
};

// The letter a byte of the Symbol font shows, as a Unicode code point (0 when it shows none).
uint32_t SymbolToUnicode(uint8_t Byte);
// Windows code page 1252 to Unicode.
uint32_t Cp1252ToUnicode(uint8_t Byte);
