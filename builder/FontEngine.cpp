/*
 * Matches a font description to an installed file through fontconfig, opens it once with FreeType,
 * and serves glyph outlines, advances and line metrics scaled to a 1024-unit em. Match caches
 * faces by description and by file, so descriptions that resolve to the same file and index share
 * one face. Glyph looks up a glyph index, with symbol-font fallbacks, and decomposes the outline
 * through TOutlineBuilder, which flips y and turns cubics into quadratics. All FreeType calls and
 * every cache run under one process-wide lock.
 */
#include "FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <tuple>

#include "SWFObject.h"

namespace {

// FreeType objects are not safe to share between threads: every use goes through this lock.
std::mutex& FontLock() {
    static std::mutex Lock;
    return Lock;
}

// Created once on first use; if FT_Init_FreeType fails, the exception escapes the static
// initialiser, so a later call tries again.
FT_Library Library() {
    static FT_Library Lib = [] {
        FT_Library L = nullptr;
        if (FT_Init_FreeType(&L)) throw ESWFError("The font engine (FreeType) cannot be started");
        return L;
    }();
    return Lib;
}

int32_t Rnd(double X) {
    // nearbyint rounds in the current rounding mode, which is round-to-nearest-even by default, so
    // 2.5 gives 2.
    return static_cast<int32_t>(std::nearbyint(X));
}

std::string Lower(std::string S) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
    for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

// Builds one outline from FreeType's decomposition, scaled to the 1024 em and flipped.
class TOutlineBuilder {
  public:
    TOutlineBuilder(TGlyphOutline& Out, double Scale) : Out_(Out), Scale_(Scale) {}

    static int MoveTo(const FT_Vector* To, void* User) {
        auto* B = static_cast<TOutlineBuilder*>(User);
        // Starting a new contour first closes the previous one, so no contour is left open between
        // move-tos.
        B->Close();
        B->Add(TGlyphOutline::Move, *To);
        B->Start_ = B->Pen_ = *To;
        B->Open_ = true;
        return 0;
    }
    static int LineTo(const FT_Vector* To, void* User) {
        auto* B = static_cast<TOutlineBuilder*>(User);
        B->Add(TGlyphOutline::Line, *To);
        B->Pen_ = *To;
        return 0;
    }
    static int ConicTo(const FT_Vector* Control, const FT_Vector* To, void* User) {
        auto* B = static_cast<TOutlineBuilder*>(User);
        // A FreeType conic is already a quadratic, so its control point and end point are stored
        // as they are.
        B->Quad(Control->x, Control->y, To->x, To->y);
        B->Pen_ = *To;
        return 0;
    }
    static int CubicTo(const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* User) {
        auto* B = static_cast<TOutlineBuilder*>(User);
        // FreeType passes only the controls and the end point; the start point of the cubic is the
        // current pen.
        const double P[4][2] = {{double(B->Pen_.x), double(B->Pen_.y)},
                                {double(C1->x), double(C1->y)},
                                {double(C2->x), double(C2->y)},
                                {double(To->x), double(To->y)}};
        B->Cubic(P, 0);
        B->Pen_ = *To;
        return 0;
    }
    // Every contour is closed back to its start point.
    void Close() {
        // A line is added only when the pen is not already at the start point, so a contour that
        // ends where it began gets no zero-length edge.
        if (Open_ && (Pen_.x != Start_.x || Pen_.y != Start_.y)) Add(TGlyphOutline::Line, Start_);
        Open_ = false;
    }

  private:
    // Scale_ converts font units to the 1024 em, and y is negated because outlines here grow
    // downwards.
    TPoint Map(double X, double Y) const { return {Rnd(X * Scale_), Rnd(-Y * Scale_)}; }
    void Add(TGlyphOutline::TOp Op, const FT_Vector& P) {
        Out_.Ops.push_back(Op);
        Out_.Points.push_back(Map(double(P.x), double(P.y)));
    }
    void Quad(double CX, double CY, double X, double Y) {
        Out_.Ops.push_back(TGlyphOutline::Curve);
        Out_.Points.push_back(Map(CX, CY));
        Out_.Points.push_back(Map(X, Y));
    }
    // The quadratic through the ends of a cubic whose control point is where the two tangents' mid-point
    // estimate meets; its distance from the cubic is at most sqrt(3)/36 |P3 - 3 P2 + 3 P1 - P0|. Halves
    // until that is within the tolerance.
    void Cubic(const double (&P)[4][2], int Depth) {
        const double DX = P[3][0] - 3 * P[2][0] + 3 * P[1][0] - P[0][0];
        const double DY = P[3][1] - 3 * P[2][1] + 3 * P[1][1] - P[0][1];
        // The error is measured in font units and multiplied by Scale_ into em units. For
        // P0=(0,0), P1=(0,4), P2=(4,4), P3=(4,0), DX is -8 and DY is 0, so the error is 8·√3/36 ≈
        // 0.385 times Scale_, within 0.5 for any scale up to 1.
        const double Error = std::hypot(DX, DY) * std::sqrt(3.0) / 36 * Scale_;
        // Depth 10 caps the split at 1024 quadratics per cubic, even when the tolerance is never
        // met.
        if (Error <= TFontFace::CubicTolerance || Depth >= 10) {
            // For the example above, the control point is ((12 − 0 − 4)/4, (24 − 0 − 0)/4) = (2,
            // 6), and the end point is P3.
            Quad((3 * (P[1][0] + P[2][0]) - P[0][0] - P[3][0]) / 4,
                 (3 * (P[1][1] + P[2][1]) - P[0][1] - P[3][1]) / 4, P[3][0], P[3][1]);
            return;
        }
        double L[4][2], R[4][2];
        // De Casteljau split at t = 0.5, done per axis: L and R are the two halves and share the
        // mid-point M.
        for (int A = 0; A < 2; ++A) {
            const double AB = (P[0][A] + P[1][A]) / 2, BC = (P[1][A] + P[2][A]) / 2,
                         CD = (P[2][A] + P[3][A]) / 2;
            const double ABC = (AB + BC) / 2, BCD = (BC + CD) / 2, M = (ABC + BCD) / 2;
            L[0][A] = P[0][A], L[1][A] = AB, L[2][A] = ABC, L[3][A] = M;
            R[0][A] = M, R[1][A] = BCD, R[2][A] = CD, R[3][A] = P[3][A];
        }
        Cubic(L, Depth + 1);
        Cubic(R, Depth + 1);
    }

    TGlyphOutline& Out_;
    double Scale_;
    FT_Vector Pen_{0, 0}, Start_{0, 0};
    bool Open_ = false;
};

}  // namespace

struct TFontFace::TImpl {
    FT_Face Face = nullptr;
    bool HasSymbolMap = false;
    // Scale multiplies font units into the 1024 em, for example 0.5 for a 2048-unit font.
    double Scale = 1;  // font units to the 1024 em
};

TFontFace::TFontFace(std::unique_ptr<TImpl> Impl) : Impl_(std::move(Impl)) {}

TFontFace::~TFontFace() {
    // Closing a face goes through the shared FreeType library, so it takes the same lock as every
    // other FreeType call.
    std::lock_guard<std::mutex> Guard(FontLock());
    if (Impl_->Face) FT_Done_Face(Impl_->Face);
}

std::shared_ptr<TFontFace> TFontFace::Match(const std::string& Family, int Weight, bool Italic) {
    std::lock_guard<std::mutex> Guard(FontLock());
    // Matching costs a fontconfig search: every description is matched once, every file opened once.
    static std::map<std::tuple<std::string, int, bool>, std::shared_ptr<TFontFace>> ByDescription;
    static std::map<std::pair<std::string, int>, std::shared_ptr<TFontFace>> ByFile;
    // A weight of 0 or below means regular (400); anything else is clamped to 1..1000 before it is
    // used as a key or passed to fontconfig.
    if (Weight <= 0) Weight = 400;
    Weight = std::clamp(Weight, 1, 1000);
    // The family is lower-cased in the key, so "Arial" and "arial" share one cache entry.
    const auto Key = std::make_tuple(Lower(Family), Weight, Italic);
    // Only successful matches are stored, so a description that threw is searched again on its
    // next use.
    if (auto It = ByDescription.find(Key); It != ByDescription.end()) return It->second;

    static bool Started = FcInit();
    if (!Started) throw ESWFError("The font configuration (fontconfig) cannot be read");
    FcPattern* Pattern = FcPatternCreate();
    if (!Family.empty())
        FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcPatternAddInteger(Pattern, FC_WEIGHT, FcWeightFromOpenType(Weight));
    FcPatternAddInteger(Pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Asks for a scalable outline font, because glyphs are read as outlines and never as bitmaps.
    FcPatternAddBool(Pattern, FC_OUTLINE, FcTrue);
    // Configuration and default substitutions fill in the fields the pattern leaves out before
    // matching.
    FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
    FcDefaultSubstitute(Pattern);
    FcResult Result = FcResultNoMatch;
    FcPattern* Found = FcFontMatch(nullptr, Pattern, &Result);
    FcPatternDestroy(Pattern);
    FcChar8* File = nullptr;
    int Index = 0;
    if (!Found || FcPatternGetString(Found, FC_FILE, 0, &File) != FcResultMatch) {
        if (Found) FcPatternDestroy(Found);
        throw ESWFError("No font is installed for \"" + Family + "\"");
    }
    // The index selects one face in a font collection file; when the pattern has no index, it
    // stays 0.
    FcPatternGetInteger(Found, FC_INDEX, 0, &Index);
    const std::string FileName = reinterpret_cast<const char*>(File);
    FcPatternDestroy(Found);

    // Taking the entry by reference makes a new face directly visible in ByFile; on a throw the
    // entry is left empty, and the next call tries again.
    std::shared_ptr<TFontFace>& Shared = ByFile[{FileName, Index}];
    if (!Shared) {
        auto Impl = std::make_unique<TImpl>();
        if (FT_New_Face(Library(), FileName.c_str(), Index, &Impl->Face))
            throw ESWFError("The font file \"" + FileName + "\" cannot be read");
        FT_Face F = Impl->Face;
        for (int i = 0; i < F->num_charmaps; ++i)
            if (F->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) Impl->HasSymbolMap = true;
        FT_Select_Charmap(F, FT_ENCODING_UNICODE);
        // A face with no units_per_EM is treated as 1000 units, so the scale is never a division
        // by zero.
        const double Units = F->units_per_EM > 0 ? F->units_per_EM : 1000;
        Impl->Scale = 1024.0 / Units;
        Shared.reset(new TFontFace(std::move(Impl)));
        TFontFace& Face = *Shared;
        Face.File_ = FileName;
        Face.Family_ = F->family_name ? F->family_name : Family;
        Face.Bold_ = (F->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        Face.Italic_ = (F->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        // The metrics Windows reports: the OS/2 table's Windows ascent and descent, and the line gap that the
        // horizontal header adds beyond them.
        const double S = Face.Impl_->Scale;
        auto* OS2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(F, FT_SFNT_OS2));
        auto* HHea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(F, FT_SFNT_HHEA));
        // The OS/2 path is taken only when the table exists, its version is not 0xFFFF and its
        // Windows ascent plus descent is positive; otherwise the metrics come from FreeType's face
        // ascender, descender and height.
        if (OS2 && OS2->version != 0xFFFF && OS2->usWinAscent + OS2->usWinDescent > 0) {
            Face.Ascent_ = Rnd(OS2->usWinAscent * S);
            Face.Descent_ = Rnd(OS2->usWinDescent * S);
            if (HHea) {
                // With a Windows ascent of 1900 and descent of 500, a horizontal header ascender
                // of 1854 and descender of -434, and a line gap of 200, the gap is 200 − (2400 −
                // 2288) = 88 font units, or 44 at scale 0.5; a negative result is clamped to 0.
                const double Gap = HHea->Line_Gap - ((OS2->usWinAscent + OS2->usWinDescent) -
                                                     (HHea->Ascender - HHea->Descender));
                Face.Leading_ = std::max(0, Rnd(Gap * S));
            }
        } else {
            Face.Ascent_ = Rnd(F->ascender * S);
            Face.Descent_ = Rnd(-F->descender * S);
            Face.Leading_ = std::max(0, Rnd((F->height - F->ascender + F->descender) * S));
        }
        // Ascent plus descent stays positive, so the division in EmHeight is never by zero.
        if (Face.Ascent_ + Face.Descent_ <= 0) Face.Ascent_ = 1024;
    }
    ByDescription[Key] = Shared;
    return Shared;
}

// Called only from Glyph, which already holds FontLock while this switches the face's character
// map and then restores Unicode.
uint32_t TFontFace::GlyphIndex(uint32_t Code) const {
    FT_Face F = Impl_->Face;
    // Codes F020..F0FF, that is SymbolCodeBase plus the bytes 0x20..0xFF.
    const bool SymbolCode = Code >= SymbolCodeBase + 0x20 && Code <= SymbolCodeBase + 0xFF;
    if (SymbolCode && Impl_->HasSymbolMap) {
        FT_Select_Charmap(F, FT_ENCODING_MS_SYMBOL);
        FT_UInt Index = FT_Get_Char_Index(F, Code);
        // Symbol cmaps may hold the byte either under F0xx or under its plain value, so both are
        // tried.
        if (!Index) Index = FT_Get_Char_Index(F, Code - SymbolCodeBase);
        FT_Select_Charmap(F, FT_ENCODING_UNICODE);
        if (Index) return Index;
    }
    FT_UInt Index = FT_Get_Char_Index(F, Code);
    if (!Index && SymbolCode) {
        // A font without the symbol code gets the letter the Symbol byte shows, for example when a
        // symbol code is drawn with a Unicode font.
        const uint32_t Letter = SymbolToUnicode(static_cast<uint8_t>(Code - SymbolCodeBase));
        if (Letter) Index = FT_Get_Char_Index(F, Letter);
    }
    return Index;
}

TGlyph TFontFace::Glyph(uint32_t Code) const {
    std::lock_guard<std::mutex> Guard(FontLock());
    // Cache hits are returned by value, so callers never hold a reference into Glyphs_.
    if (auto It = Glyphs_.find(Code); It != Glyphs_.end()) return It->second;
    TGlyph G;
    FT_Face F = Impl_->Face;
    const uint32_t Index = GlyphIndex(Code);
    // The glyph is loaded unscaled and unhinted in font units, so Scale alone maps it to the 1024
    // em; if the load fails, an empty glyph with advance 0 is cached.
    if (!FT_Load_Glyph(F, Index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) {
        G.Advance = Rnd(F->glyph->advance.x * Impl_->Scale);
        if (Index && F->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            TOutlineBuilder Builder(G.Outline, Impl_->Scale);
            FT_Outline_Funcs Funcs{};
            Funcs.move_to = &TOutlineBuilder::MoveTo;
            Funcs.line_to = &TOutlineBuilder::LineTo;
            Funcs.conic_to = &TOutlineBuilder::ConicTo;
            Funcs.cubic_to = &TOutlineBuilder::CubicTo;
            FT_Outline_Decompose(&F->glyph->outline, &Funcs, &Builder);
            // The last contour of a glyph has no following move-to to close it, so it is closed
            // here.
            Builder.Close();
        }
    }
    // A code the font lacks shows as a blank of the missing glyph's width.
    if (!Index) G.Outline = {};
    // Texts of a hostile metafile may use every code there is; the cache holds at most what a text of the
    // file named, and codes are 16-bit.
    Glyphs_[Code] = G;
    return G;
}

int32_t TFontFace::Advance(uint32_t Code) const {
    return Glyph(Code).Advance;
}

// Builds the reverse map once, under the lock, by walking the face's current character map;
// emplace keeps the first code found for each glyph.
uint32_t TFontFace::CodeForGlyph(uint32_t Index) const {
    std::lock_guard<std::mutex> Guard(FontLock());
    if (CodesOfGlyphs_.empty()) {
        FT_UInt Glyph = 0;
        for (FT_ULong Code = FT_Get_First_Char(Impl_->Face, &Glyph); Glyph;
             Code = FT_Get_Next_Char(Impl_->Face, Code, &Glyph))
            CodesOfGlyphs_.emplace(Glyph, static_cast<uint32_t>(Code));
        // Glyph 0, the missing glyph, is mapped to a space; because the walk above stops at glyph
        // 0, that entry is added here.
        CodesOfGlyphs_.emplace(0, 0x20);
    }
    auto It = CodesOfGlyphs_.find(Index);
    // Codes above 0xFFFF also give a space, so callers get a 16-bit code.
    return It == CodesOfGlyphs_.end() || It->second > 0xFFFF ? 0x20 : It->second;
}

double TFontFace::EmHeight(int32_t Height) const {
    if (Height < 0) return -static_cast<double>(Height);
    if (Height == 0) return 12;
    // A positive height is a cell height and is scaled to the em: with Height 20 and ascent plus
    // descent of 1200, the em is 20 × 1024 / 1200 ≈ 17.07.
    return Height * 1024.0 / (Ascent_ + Descent_);
}

uint32_t SymbolToUnicode(uint8_t B) {
    static const uint16_t Low[95] = {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
        0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
        0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
        0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
        0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C};
    static const uint16_t High[86] = {
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660,
        0x2194, 0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D,
        0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135,
        0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
        0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A,
        0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329,
        0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7,
        0x23A8, 0x23A9, 0x23AA, 0x0000, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321};
    // Low covers bytes 0x20..0x7E (95 entries) and High covers 0xA0..0xF5 (86 entries); every
    // other byte, and any High entry of 0, gives 0.
    if (B >= 0x20 && B <= 0x7E) return Low[B - 0x20];
    if (B >= 0xA0 && B < 0xA0 + 86) return High[B - 0xA0];
    return 0;
}

uint32_t Cp1252ToUnicode(uint8_t B) {
    static const uint16_t Table[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Only bytes 0x80..0x9F are looked up in the table; every other byte is returned as the code
    // point of the same value.
    return B >= 0x80 && B < 0xA0 ? Table[B - 0x80] : B;
}
