/*
 * Builds a movie's font and text characters. TFlashFont keeps the character codes of the texts
 * that use it, sorted and marked as used. When written, it loads each used code's outline and
 * advance from a matched face at 1024 units an em and writes them as a DefineFont2 tag, in the
 * order of the used codes. A static text written by TFlashText indexes its glyphs in that same
 * order; a dynamic text is written as an edit field instead. The movie's AddFont, AddText and
 * AddDynamicText create and register these characters, adding each text's codes to its font and
 * setting UsageFlags bit 1 for static text and 2 for fields.
 */
#include "FlashFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FlashShape.h"

namespace {

// Nearest integer, held within what a 32-bit value takes.
int32_t Rnd(double X) {
    return static_cast<int32_t>(std::clamp(std::nearbyint(X), -2147483648.0, 2147483647.0));
}

// The glyph shape of an outline: one fill, straight edges and quadratic curves in em units.
TSWFShapeRecordList GlyphRecords(const TGlyphOutline& Outline) {
    TFlashShape Shape;  // no owner: coordinates are taken as they are
    TFlashEdges& E = Shape.Edges();
    // P walks Points: a curve takes a control point and an end point, and a move or a line takes
    // one. The walk stops when an op asks for more points than remain.
    size_t P = 0;
    for (TGlyphOutline::TOp Op : Outline.Ops) {
        if (Op == TGlyphOutline::Curve) {
            if (P + 1 >= Outline.Points.size()) break;
            E.CurveTo(Outline.Points[P].X, Outline.Points[P].Y, Outline.Points[P + 1].X,
                      Outline.Points[P + 1].Y);
            P += 2;
            continue;
        }
        if (P >= Outline.Points.size()) break;
        if (Op == TGlyphOutline::Move) {
            // Closing before each move shuts the contour before it.
            E.CloseShape();
            E.MoveTo(Outline.Points[P].X, Outline.Points[P].Y);
        } else {
            E.LineTo(Outline.Points[P].X, Outline.Points[P].Y);
        }
        ++P;
    }
    // The last contour is closed as well.
    E.CloseShape();
    E.EndShape();
    return Shape.Records();
}

}  // namespace

// ---- TFlashFont
// ---------------------------------------------------------------------------------------------

TFlashFont::TFlashFont(TFlashMovie* Owner) {
    Owner_ = Owner;
}

// Copies every field but keeps this font's own owner; a font that had no owner takes the source's.
void TFlashFont::Assign(const TBasedSWFObject& Source) {
    const auto& Other = dynamic_cast<const TFlashFont&>(Source);
    TFlashMovie* Keep = Owner_;
    *this = Other;
    if (Keep) Owner_ = Keep;
}

void TFlashFont::SetLogFont(const TLogFont& Font) {
    LogFont_ = Font;
    // Only weight 700 counts as bold, so 600 or 800 do not.
    Bold_ = Font.Weight == 700;
    Italic_ = Font.Italic;
    const int Factor = Owner_ ? Owner_->UnitFactor() : 1;
    // Size is the height's absolute value times the owner's unit factor, held within int32: a
    // height of -16 with factor 20 gives 320.
    Size_ = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{Font.Height}) * Factor, INT32_MAX));
    // The charset sets Encoding_, which WriteToStream writes as ANSI for 0, Shift-JIS for 1 and
    // wide codes for 2.
    switch (Font.CharSet) {
        case ANSI_CHARSET:
        case SYMBOL_CHARSET:
            Encoding_ = 0, LanguageCode = 0;
            break;
        case DEFAULT_CHARSET:
            Encoding_ = 2, LanguageCode = 0;
            break;
        case SHIFTJIS_CHARSET:
            Encoding_ = 1, LanguageCode = 2;
            break;
        case 129:  // Hangul
            Encoding_ = 2, LanguageCode = 3;
            break;
        case 134:  // GB2312
            Encoding_ = 2, LanguageCode = 4;
            break;
        case 136:  // Big5
            Encoding_ = 2, LanguageCode = 5;
            break;
        default:
            Encoding_ = 2, LanguageCode = 64;
    }
    // The stored description asks for a 1024-unit em with no rotation and no width, the scale at
    // which outlines and advances are read. The face is matched afresh on its next use.
    LogFont_.Height = -1024;
    LogFont_.Escapement = LogFont_.Orientation = LogFont_.Width = 0;
    Face_.reset();
}

void TFlashFont::AddCode(uint16_t Code) {
    // Chars_ stays sorted by code with no duplicates, so a code already present is only marked as
    // used.
    auto It = std::lower_bound(Chars_.begin(), Chars_.end(), Code,
                               [](const TFlashChar& C, uint16_t V) { return C.Code < V; });
    if (It != Chars_.end() && It->Code == Code) {
        It->Used = true;
        return;
    }
    TFlashChar C;
    C.Code = Code;
    C.Used = true;
    Chars_.insert(It, std::move(C));
}

void TFlashFont::AddChars(const std::string& Text) {
    // Each byte is taken as a code from 0 to 255.
    for (char C : Text) AddCode(static_cast<uint8_t>(C));
}

void TFlashFont::AddChars(const std::u16string& Text) {
    // Once a wide string has been added, the font writes wide codes from then on.
    Wide_ = true;
    for (char16_t C : Text) AddCode(static_cast<uint16_t>(C));
}

// Only used entries are counted, in code order, which matches the glyph table WriteToStream
// writes. With used codes 65, 66 and 70, code 70 gets index 2. An absent or unused code gives -1.
int TFlashFont::GlyphIndex(uint16_t Code) const {
    int Index = 0;
    for (const TFlashChar& C : Chars_) {
        if (!C.Used) continue;
        if (C.Code == Code) return Index;
        ++Index;
    }
    return -1;
}

const TFontFace& TFlashFont::Face() const {
    // The face is matched once per description and cached until SetLogFont resets it.
    if (!Face_) Face_ = TFontFace::Match(LogFont_.FaceName, LogFont_.Weight, LogFont_.Italic);
    return *Face_;
}

uint32_t TFlashFont::CodePoint(uint16_t Code) const {
    // Wide fonts and encoding-2 fonts take their codes as Unicode. Symbol fonts move codes 0x20 to
    // 0xFF up by SymbolCodeBase, and other byte codes go through Cp1252ToUnicode.
    if (Wide_ || Encoding_ == 2) return Code;
    if (LogFont_.CharSet == SYMBOL_CHARSET && Code >= 0x20 && Code <= 0xFF) return SymbolCodeBase + Code;
    return Code <= 0xFF ? Cp1252ToUnicode(static_cast<uint8_t>(Code)) : Code;
}

int32_t TFlashFont::TextExtent(const std::string& Text) const {
    int64_t Sum = 0;
    for (char C : Text) Sum += Face().Advance(CodePoint(static_cast<uint8_t>(C)));
    // Face advances are in 1024ths of an em and are scaled by Size_: advances of 500 and 524 at
    // size 320 give 320.
    return Rnd(Sum * (Size_ / 1024.0));
}

int32_t TFlashFont::TextExtent(const std::u16string& Text) const {
    int64_t Sum = 0;
    for (char16_t C : Text) Sum += Face().Advance(CodePoint(static_cast<uint16_t>(C)));
    return Rnd(Sum * (Size_ / 1024.0));
}

void TFlashFont::LoadOutlines() {
    for (TFlashChar& C : Chars_) {
        // Each used code is loaded once; codes added later are loaded on the next call.
        if (!C.Used || C.OutlineLoaded) continue;
        const TGlyph G = Face().Glyph(CodePoint(C.Code));
        C.GlyphShape = GlyphRecords(G.Outline);
        C.Advance = G.Advance;
        C.OutlineLoaded = true;
    }
}

int32_t TFlashFont::Ascent() const {
    return Face().Ascent();
}
int32_t TFlashFont::Descent() const {
    return Face().Descent();
}
int32_t TFlashFont::Leading() const {
    return Face().Leading();
}

void TFlashFont::WriteToStream(TBitsEngine& BE) {
    TSWFDefineFont2 Tag;
    Tag.FontID = CharacterID();
    // Layout tables are written when they are asked for, or when a field uses the font.
    Tag.HasLayout = HasLayout || (UsageFlags & 2);
    Tag.ShiftJIS = Encoding_ == 1;
    Tag.WideCodes = Encoding_ == 2 || Wide_;
    // ANSI is set only for encoding 0 with no wide codes, so a wide string overrides the charset.
    Tag.ANSI = Encoding_ == 0 && !Tag.WideCodes;
    Tag.SmallText = SmallText;
    Tag.Italic = Italic_;
    Tag.Bold = Bold_;
    Tag.LanguageCode = LanguageCode;
    Tag.FontName = LogFont_.FaceName;
    Tag.Version = Owner_ ? Owner_->Version() : 8;
    // A device font used only by text fields needs no outlines.
    const bool Glyphs = !(DeviceFont && UsageFlags == 2);
    if (Glyphs) {
        LoadOutlines();
        for (const TFlashChar& C : Chars_) {
            if (!C.Used) continue;
            Tag.GlyphShapeTable.push_back(C.GlyphShape);
            Tag.CodeTable.push_back(C.Code);
            if (Tag.HasLayout) {
                // Advances in em units are held to int16, and each bounds entry is
                // default-constructed.
                Tag.FontAdvanceTable.push_back(static_cast<int16_t>(std::clamp(C.Advance, -32768, 32767)));
                Tag.FontBoundsTable.emplace_back();
                if (Kerning) Tag.FontKerningTable.push_back(C.Kerning);
            }
        }
    }
    // Ascent and descent are held within 0 to 65535, and leading within int16.
    if (Tag.HasLayout) {
        Tag.FontAscent = static_cast<uint16_t>(std::clamp(Ascent(), 0, 65535));
        Tag.FontDescent = static_cast<uint16_t>(std::clamp(Descent(), 0, 65535));
        Tag.FontLeading = static_cast<int16_t>(std::clamp(Leading(), -32768, 32767));
    }
    Tag.WriteToStream(BE);
}

// Returns the first font with the same name, bold and italic, and also the same size when
// CheckSize is set; returns nullptr when none matches.
TFlashFont* FindFont(const TFlashObjectList<TFlashFont>& Fonts, const TFlashFont& Font, bool CheckSize) {
    for (TFlashFont* F : Fonts)
        if (F->FontName() == Font.FontName() && F->Bold() == Font.Bold() && F->Italic() == Font.Italic() &&
            (!CheckSize || F->Size() == Font.Size()))
            return F;
    return nullptr;
}

// ---- TFlashText
// ---------------------------------------------------------------------------------------------

void TFlashText::Assign(const TBasedSWFObject& Source) {
    const auto& Other = dynamic_cast<const TFlashText&>(Source);
    // As in TFlashFont::Assign, the copy keeps this text's owner unless it had none.
    TFlashMovie* Keep = Owner_;
    *this = Other;
    if (Keep) Owner_ = Keep;
}

std::vector<uint16_t> TFlashText::Codes() const {
    std::vector<uint16_t> Out;
    // The wide text is used when it is not empty; otherwise each byte of Text is one code.
    if (!WideText.empty()) {
        Out.assign(WideText.begin(), WideText.end());
    } else {
        for (char C : Text) Out.push_back(static_cast<uint8_t>(C));
    }
    return Out;
}

TSWFRect TFlashText::TextBounds() const {
    // Explicit bounds are used first; a rectangle with no size counts as none.
    if (Bounds.Right != Bounds.Left || Bounds.Bottom != Bounds.Top)
        return TSWFRect(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
    if (!Font) return TSWFRect(Position.X, Position.Y, Position.X, Position.Y);
    // Ratio scales extents measured at the font's size to this text's height; a font of size zero
    // gives zero width.
    const double Ratio = Font->Size() ? static_cast<double>(Height) / Font->Size() : 0;
    // Sums of hostile advances are held to a range a rectangle can take.
    constexpr int64_t Most = int64_t{1} << 30;
    int64_t W = 0;
    if (!Advances.empty()) {
        // Each partial sum is held within ±2^30.
        for (int32_t A : Advances) W = std::clamp<int64_t>(W + A, -Most, Most);
    } else {
        W = Rnd((WideText.empty() ? Font->TextExtent(Text) : Font->TextExtent(WideText)) * Ratio);
    }
    // The height is ascent plus descent in 1024ths of an em at this text's height: 900 + 124 at
    // height 200 gives 200.
    const int64_t H = Rnd((Font->Ascent() + Font->Descent()) / 1024.0 * Height);
    int64_t X = Position.X;
    // Align 1 puts the text's end at Position, and Align 2 puts its middle there.
    if (Align == 1) X -= W;
    if (Align == 2) X -= W / 2;
    auto Hold = [&](int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, -Most, Most)); };
    return TSWFRect(Hold(X), Hold(Position.Y), Hold(X + W), Hold(Position.Y + H));
}

int TFlashText::MinVersion() const {
    if (Dynamic) return 4;
    // Edit fields need version 4, and translucent static text needs version 3.
    return Color.A() < 255 ? 3 : 1;
}

void TFlashText::WriteToStream(TBitsEngine& BE) {
    if (Dynamic)
        WriteField(BE);
    else
        WriteStatic(BE);
}

void TFlashText::WriteStatic(TBitsEngine& BE) {
    std::unique_ptr<TSWFDefineText> Tag;
    // A translucent colour needs the DefineText2 tag.
    if (Color.A() == 255)
        Tag = std::make_unique<TSWFDefineText>();
    else
        Tag = std::make_unique<TSWFDefineText2>();
    Tag->CharacterID = CharacterID();
    // The font's outlines and advances must be loaded before the glyph entries below read them.
    if (Font) {
        Font->UsageFlags |= 1;
        Font->LoadOutlines();
    }
    const TSWFRect Box = TextBounds();
    Tag->TextBounds = TSWFKeptRect(Box.XMin(), Box.YMin(), Box.XMax(), Box.YMax());
    static_cast<TSWFMatrix&>(Tag->TextMatrix) = Matrix;

    const std::vector<uint16_t> All = Codes();
    uint32_t MaxIndex = 0;
    int32_t MaxAdvance = 0;
    // A text record holds at most 255 glyphs; the records after the first go on where it ended.
    for (size_t Start = 0; Start < All.size() || Start == 0; Start += 255) {
        TSWFTextRecord R;
        // Only the first record carries the font, height, colour and offsets.
        if (Start == 0) {
            R.SetFont(Font ? Font->CharacterID() : 0, static_cast<uint16_t>(std::clamp(Height, 0, 65535)));
            TSWFRGBA C(Color.A() < 255);
            C.AssignRGB(Color);
            C.SetA(Color.A());
            R.SetTextColor(C);
            const int32_t Ascent = Font ? Rnd(Font->Ascent() / 1024.0 * Height) : 0;
            // With the bounds from DrawText, an ascent of 176 and a YMin of -176 give a Y offset
            // of 0.
            R.SetYOffset(static_cast<int16_t>(std::clamp(Ascent + Box.YMin(), -32768, 32767)));
            if (Box.XMin() != 0) R.SetXOffset(static_cast<int16_t>(std::clamp(Box.XMin(), -32768, 32767)));
        }
        for (size_t i = Start; i < All.size() && i < Start + 255; ++i) {
            TSWFGlyphEntry E;
            // Codes not in the font get glyph 0.
            const int Index = Font ? Font->GlyphIndex(All[i]) : -1;
            E.GlyphIndex = static_cast<uint32_t>(std::max(Index, 0));
            // Explicit advances are used first. Otherwise the font's advance is scaled to the
            // height, plus LetterSpacing: 512 at height 200 gives 100.
            if (i < Advances.size()) {
                E.GlyphAdvance = Advances[i];
            } else if (Font) {
                int32_t Advance = 0;
                for (const TFlashChar& C : Font->Chars())
                    if (C.Code == All[i]) Advance = C.Advance;
                E.GlyphAdvance = Rnd(Advance / 1024.0 * Height) + LetterSpacing;
            }
            MaxIndex = std::max(MaxIndex, E.GlyphIndex);
            MaxAdvance = std::max<int32_t>(MaxAdvance, static_cast<int32_t>(MaxAbs(E.GlyphAdvance, 0)));
            R.GlyphEntries.push_back(E);
        }
        Tag->TextRecords.push_back(std::move(R));
        if (All.empty()) break;
    }
    // Each bit width is sized from the largest index or advance, and is never below 1.
    Tag->GlyphBits = std::max<uint8_t>(GetBitsCount(MaxIndex), 1);
    Tag->AdvanceBits = std::max<uint8_t>(GetSignedBitsCount(MaxAdvance, 1), 1);
    Tag->WriteToStream(BE);
}

void TFlashText::WriteField(TBitsEngine& BE) {
    TSWFDefineEditText Tag;
    Tag.CharacterID = CharacterID();
    // The field uses its explicit bounds, or else the empty point at Position.
    if (Bounds.Right != Bounds.Left || Bounds.Bottom != Bounds.Top)
        Tag.Bounds = TSWFKeptRect(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
    else
        Tag.Bounds = TSWFKeptRect(Position.X, Position.Y, Position.X, Position.Y);
    Tag.WordWrap = WordWrap;
    Tag.Multiline = Multiline;
    Tag.Password = Password;
    Tag.ReadOnly = ReadOnly;
    Tag.NoSelect = NoSelect;
    Tag.Border = Border;
    Tag.HTML = HTML;
    Tag.AutoSize = AutoSize;
    if (Font) {
        Font->UsageFlags |= 2;
        // Outlines are used unless the font or the field asks for a device font.
        Tag.UseOutlines = !Font->DeviceFont && !UseDeviceFont;
        Tag.SetFont(Font->CharacterID(), static_cast<uint16_t>(std::clamp(Height, 0, 65535)));
    }
    Tag.SetTextColor(Color);
    if (MaxLength) Tag.SetMaxLength(MaxLength);
    Tag.SetLayout(Align, LeftMargin, RightMargin, Indent, Leading);
    Tag.VariableName = VariableName;
    Tag.Version = Owner_ ? Owner_->Version() : 8;
    // An HTML field wraps its text in a font tag naming the face, with b and i tags inside it,
    // such as <font face="F"><b>Hi</b></font>.
    if (HTML) {
        std::string Open = "<font face=\"" + (Font ? Font->FontName() : std::string()) + "\">";
        std::string Close = "</font>";
        if (Font && Font->Bold()) Open += "<b>", Close = "</b>" + Close;
        if (Font && Font->Italic()) Open += "<i>", Close = "</i>" + Close;
        if (!WideText.empty())
            Tag.SetWideInitialText(std::u16string(Open.begin(), Open.end()) + WideText +
                                   std::u16string(Close.begin(), Close.end()));
        else
            Tag.SetInitialText(Open + Text + Close);
    } else if (!WideText.empty()) {
        Tag.SetWideInitialText(WideText);
    } else if (!Text.empty()) {
        Tag.SetInitialText(Text);
    }
    Tag.WriteToStream(BE);
}

// ---- The movie's font and text operations -----------------------------------------------------------------

TFlashFont* TFlashMovie::AddFont(const TLogFont& Font, bool DeviceFont) {
    // The font is registered as a character and listed among the movie's fonts.
    auto F = std::make_unique<TFlashFont>(this);
    F->SetLogFont(Font);
    F->DeviceFont = DeviceFont;
    TFlashFont* P = RegisterCharacter(std::move(F));
    Fonts_.Add(P);
    return P;
}

TFlashText* TFlashMovie::AddText(const std::u16string& Text, const TSWFRGBA& Color, const TRect& Rect,
                                 TFlashFont* Font) {
    // The font is marked as used by static text.
    if (Font) Font->UsageFlags |= 1;
    return NewText(Text, Color, Rect, Font);
}

TFlashText* TFlashMovie::NewText(const std::u16string& Text, const TSWFRGBA& Color, const TRect& Rect,
                                 TFlashFont* Font) {
    auto T = std::make_unique<TFlashText>();
    T->Font = Font;
    T->WideText = Text;
    T->Color = Color;
    // The height defaults to the font's size.
    T->Height = Font ? Font->Size() : 0;
    TFlashText* P = RegisterCharacter(std::move(T));
    // Rect is multiplied by the text's unit factor; a Rect with no size sets no Bounds, so
    // TextBounds measures the text instead.
    const int F = P->UnitFactor();
    P->Position = {Rect.Left * F, Rect.Top * F};
    if (Rect.Right != Rect.Left || Rect.Bottom != Rect.Top)
        P->Bounds = {Rect.Left * F, Rect.Top * F, Rect.Right * F, Rect.Bottom * F};
    if (Font && !Text.empty()) Font->AddChars(Text);
    Texts_.Add(P);
    return P;
}

TFlashText* TFlashMovie::AddText(const std::string& Text, const TSWFRGBA& Color, const TRect& Rect,
                                 TFlashFont* Font) {
    // The text is made empty and wide, then given the byte string, which Codes reads because
    // WideText is empty.
    TFlashText* P = AddText(std::u16string(), Color, Rect, Font);
    P->Text = Text;
    if (Font) Font->AddChars(Text);
    return P;
}

TFlashText* TFlashMovie::AddDynamicText(const std::string& Name, const std::u16string& Text,
                                        const TRect& Rect, TFlashFont* Font, const TSWFRGBA& Color) {
    if (Font) Font->UsageFlags |= 2;
    TFlashText* P = NewText(Text, Color, Rect, Font);
    P->Dynamic = true;
    P->VariableName = Name;
    const int F = P->UnitFactor();
    // A field always takes Rect as its bounds, even when Rect has no size.
    P->Bounds = {Rect.Left * F, Rect.Top * F, Rect.Right * F, Rect.Bottom * F};
    return P;
}
