// Fonts and texts of the movie builder: a font character embeds the outlines of the characters its texts
// use (DefineFont2); a text character shows a string in such a font, as static text (DefineText,
// DefineText2) or as a text field (DefineEditText).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FlashMovie.h"
#include "FlashObject.h"
#include "FontEngine.h"
#include "SWFFonts.h"
#include "SWFTexts.h"

// One character of a font: its code (the ANSI byte, or the UTF-16 unit of a wide font), its outline at the
// 1024 em and its advance.
struct TFlashChar {
    uint16_t Code = 0;
    bool Used = false;
    TSWFShapeRecordList GlyphShape;
    int32_t Advance = 0;
    bool OutlineLoaded = false;
    TSWFKerningRecord Kerning;
};

class TFlashFont : public TFlashIDObject {
  public:
    // A device font draws with the player's own fonts; the canvas embeds outlines and clears it.
    bool DeviceFont = true;
    bool HasLayout = false;
    bool Kerning = false;
    bool SmallText = false;
    uint8_t LanguageCode = 0;
    // Set by the texts that use the font: bit 0 a static text, bit 1 a text field.
    uint8_t UsageFlags = 0;

    explicit TFlashFont(TFlashMovie* Owner = nullptr);
    void Assign(const TBasedSWFObject& Source) override;
    std::unique_ptr<TBasedSWFObject> Clone() const override { return std::make_unique<TFlashFont>(*this); }

    // Takes the description: bold from weight 700, italic, the size (absolute height in twips), encoding and
    // language from the character set; the kept copy has the em height 1024 and no escapement, orientation
    // or width.
    void SetLogFont(const TLogFont& Font);
    const TLogFont& LogFont() const { return LogFont_; }
    const std::string& FontName() const { return LogFont_.FaceName; }
    bool Bold() const { return Bold_; }
    bool Italic() const { return Italic_; }
    int32_t Size() const { return Size_; }          // twips
    uint8_t Encoding() const { return Encoding_; }  // 0 ANSI, 1 Shift-JIS, 2 wide codes
    uint8_t CharSet() const { return LogFont_.CharSet; }
    bool Wide() const { return Wide_; }

    // Every byte of an ANSI text, or every UTF-16 unit of a wide one (which makes the font wide).
    void AddChars(const std::string& Text);
    void AddChars(const std::u16string& Text);
    // The characters added, in code order.
    const std::vector<TFlashChar>& Chars() const { return Chars_; }
    // The position of Code in the written glyph table, -1 when it was not added.
    int GlyphIndex(uint16_t Code) const;

    // The natural width of a text, in twips, at the font's size.
    int32_t TextExtent(const std::string& Text) const;
    int32_t TextExtent(const std::u16string& Text) const;
    // Loads the outline and advance of every used character not loaded yet.
    void LoadOutlines();
    // Line metrics at the 1024 em.
    int32_t Ascent() const;
    int32_t Descent() const;
    int32_t Leading() const;
    // The installed font the outlines come from.
    const TFontFace& Face() const;

    // 6 for wide codes, which older players do not read.
    int MinVersion() const override { return Wide_ || Encoding_ == 2 ? 6 : 3; }
    void WriteToStream(TBitsEngine& BE) override;

  private:
    void AddCode(uint16_t Code);
    // The character that Code shows, for the font engine.
    uint32_t CodePoint(uint16_t Code) const;

    TLogFont LogFont_;
    bool Bold_ = false, Italic_ = false, Wide_ = false;
    uint8_t Encoding_ = 0;
    int32_t Size_ = 0;
    std::vector<TFlashChar> Chars_;
    mutable std::shared_ptr<TFontFace> Face_;
};

// The first font of the list with the name, bold and italic flags of Font, and with CheckSize also its size.
TFlashFont* FindFont(const TFlashObjectList<TFlashFont>& Fonts, const TFlashFont& Font, bool CheckSize);

class TFlashText : public TFlashVisualObject {
  public:
    TFlashFont* Font = nullptr;  // not owned
    std::string Text;            // ANSI, used when WideText is empty
    std::u16string WideText;
    TSWFRGBA Color{true};
    TRect Bounds;       // twips; an empty rectangle places the text at Position
    TPoint Position;    // twips, the top left corner of the text
    uint8_t Align = 0;  // 0 left, 1 right, 2 centre, 3 justify
    bool Dynamic = false;
    bool HTML = false;
    uint16_t LeftMargin = 0, RightMargin = 0, Indent = 0;
    int16_t Leading = 0;
    int32_t LetterSpacing = 0;  // twips
    int32_t Height = 0;         // twips, the em height
    TSWFMatrix Matrix;
    std::string VariableName;
    bool UseDeviceFont = false;
    uint16_t MaxLength = 0;
    bool WordWrap = false, Multiline = false, Password = false, ReadOnly = false, NoSelect = false;
    bool Border = false, AutoSize = false;
    // Static texts only: the advance of every character in twips, where a metafile spaces its text itself;
    // empty for the font's own advances.
    std::vector<int32_t> Advances;

    void Assign(const TBasedSWFObject& Source) override;
    std::unique_ptr<TBasedSWFObject> Clone() const override { return std::make_unique<TFlashText>(*this); }

    // The box a point-placed static text covers, in twips.
    TSWFRect TextBounds() const;
    int MinVersion() const override;
    void WriteToStream(TBitsEngine& BE) override;

  private:
    std::vector<uint16_t> Codes() const;
    void WriteStatic(TBitsEngine& BE);
    void WriteField(TBitsEngine& BE);
};
