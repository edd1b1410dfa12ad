// Small drawings, one for each kind of real file that other programs draw and that we once drew wrong, with
// what must show where: the unit tests draw them into pictures, the real-player check makes movies of them.
// Places are fractions of the drawing's width and height.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MetafileFixtures.h"

struct TClassCheck {
    enum TKind : uint8_t { Colour, Ink, SameInk } Kind = Colour;
    std::string What;
    double X = 0, Y = 0;    // Colour: the place; Ink, SameInk: the box's top left corner
    double W = 0, H = 0;    // Ink, SameInk: the box's size
    double X2 = 0, Y2 = 0;  // SameInk: the top left corner of the box whose ink must look the same
    uint32_t RGB = 0;       // Colour: 0xRRGGBB
    int Tolerance = 40;
};

struct TClassDrawing {
    std::string File;
    int32_t Width = 200, Height = 100;  // the frame, pixels
    std::vector<uint8_t> Bytes;
    std::vector<TClassCheck> Checks;
};

namespace classdrawing {

inline TClassCheck Colour(std::string What, double X, double Y, uint32_t RGB, int Tolerance = 40) {
    TClassCheck C;
    C.What = std::move(What), C.X = X, C.Y = Y, C.RGB = RGB, C.Tolerance = Tolerance;
    return C;
}
inline TClassCheck Ink(std::string What, double X, double Y, double W, double H) {
    TClassCheck C;
    C.Kind = TClassCheck::Ink, C.What = std::move(What), C.X = X, C.Y = Y, C.W = W, C.H = H;
    return C;
}
inline TClassCheck SameInk(std::string What, double X, double Y, double W, double H, double X2, double Y2) {
    TClassCheck C = Ink(std::move(What), X, Y, W, H);
    C.Kind = TClassCheck::SameInk, C.X2 = X2, C.Y2 = Y2;
    return C;
}

inline void Put32(std::vector<uint8_t>& B, uint32_t V) {
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

// ALPHABLEND of a W x H 32-bit bitmap (premultiplied 0xAARRGGBB pixels, top row first) over (X, Y, DW, DH);
// with Masks, its header gives the colour masks (and leaves the alpha byte out of them).
inline std::vector<uint8_t> AlphaBlendBody(int32_t X, int32_t Y, int32_t DW, int32_t DH,
                                           uint8_t ConstantAlpha, bool SourceAlpha, int32_t W, int32_t H,
                                           const std::vector<uint32_t>& Pixels, bool Masks = false) {
    const uint32_t Info = Masks ? 52 : 40;
    std::vector<uint8_t> B;
    for (int i = 0; i < 4; ++i) Put32(B, 0);  // bounds
    Put32(B, X), Put32(B, Y), Put32(B, DW), Put32(B, DH);
    B.insert(B.end(), {0, 0, ConstantAlpha, static_cast<uint8_t>(SourceAlpha ? 1 : 0)});
    Put32(B, 0), Put32(B, 0);  // source origin
    for (float F : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) {
        uint32_t Bits;
        std::memcpy(&Bits, &F, 4);
        Put32(B, Bits);
    }
    Put32(B, 0), Put32(B, 0);                                                  // background colour, usage
    Put32(B, 108), Put32(B, Info), Put32(B, 108 + Info), Put32(B, 4 * W * H);  // bitmap header and bits
    Put32(B, W), Put32(B, H);
    Put32(B, 40), Put32(B, W), Put32(B, H), Put32(B, 1 | 32 << 16), Put32(B, Masks ? 3 : 0),
        Put32(B, 4 * W * H);
    for (int i = 0; i < 4; ++i) Put32(B, 0);
    if (Masks) Put32(B, 0xFF0000), Put32(B, 0xFF00), Put32(B, 0xFF);
    for (int32_t Row = H - 1; Row >= 0; --Row)  // bottom row first
        for (int32_t Col = 0; Col < W; ++Col) Put32(B, Pixels[static_cast<size_t>(Row * W + Col)]);
    return B;
}

// GDICOMMENT of EMF+ records: a header that says the file also has plain records, and a comment that makes
// the record Size bytes long.
inline std::vector<uint8_t> EMFPlusCommentBody(uint32_t Size) {
    std::vector<uint8_t> B;
    const uint32_t Data = Size - 12;
    Put32(B, Data);
    Put32(B, 0x2B464D45);                       // "EMF+"
    Put32(B, 0x4001 | 1u << 16), Put32(B, 28);  // header, dual
    Put32(B, 16), Put32(B, 0xDBC01002), Put32(B, 1), Put32(B, 96), Put32(B, 96);
    const uint32_t Rest = Data - 4 - 28;
    Put32(B, 0x4003), Put32(B, Rest), Put32(B, Rest - 12);
    B.resize(B.size() + Rest - 12, 0);
    return B;
}

}  // namespace classdrawing

inline std::vector<TClassDrawing> MetafileClassDrawings() {
    using namespace classdrawing;
    std::vector<TClassDrawing> Out;
    constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, White = 0xFFFFFF, Green = 0x00A000;

    // A modelling tool's diagram: an anisotropic window and no viewport, wide geometric pens.
    Out.push_back({"window_without_viewport.emf",
                   200,
                   100,
                   TEMFFile(200, 100)
                       .Record(emr::SETMAPMODE, {8})
                       .Record(emr::SETWINDOWORGEX, {1000, 1000})
                       .Record(emr::SETWINDOWEXTEX, {2000, 1000})
                       .Record(emr::EXTCREATEPEN, {1, 0, 0, 0, 0, 0x10000 | 0x1000, 100, 0, 0xFF0000, 0, 0})
                       .Brush(2, 0, 0x0000FF)
                       .Select(1)
                       .Select(2)
                       .Rectangle(1300, 1300, 2700, 1700)
                       .Finish(),
                   {Colour("inside the box", 0.5, 0.5, Red), Colour("the wide pen", 0.15, 0.5, Blue),
                    Colour("beside the box", 0.05, 0.1, White)}});

    // Texts only, no placeable header and no window: the box is what the texts cover.
    Out.push_back({"texts_without_window.wmf",
                   330,
                   160,
                   TWMFFile::Plain(4)
                       .Font(40, "Arial")
                       .Record(0x012D, {0})
                       .Record(0x0108, {6})
                       .Text(10, 10, "HELLO WORLD")
                       .Text(10, 70, "HELLO WORLD")
                       .Text(10, 130, "HELLO WORLD")
                       .Finish(),
                   {Ink("the lines reach the right side", 0.8, 0, 0.2, 1),
                    Ink("the lines reach the bottom", 0, 0.82, 1, 0.18)}});

    // Symbol and Wingdings texts beside the characters they stand for.
    Out.push_back(
        {"symbol_fonts.emf",
         400,
         100,
         TEMFFile(400, 100)
             .Font(1, 36, 400, u"Symbol", 0)
             .Font(2, 36, 400, u"Wingdings", 2)
             .Font(3, 36, 400, u"DejaVu Sans", 1)
             .Record(emr::SETBKMODE, {1})
             .Select(1)
             .Text(10, 5, u"Dr=p")
             .Select(3)
             .Text(210, 5, u"\u0394\u03C1=\u03C0")
             .Select(2)
             .Text(10, 55, u"\uF0FC\uF06E")
             .Select(3)
             .Text(210, 55, u"\u2714\u25A0")
             .Finish(),
         {SameInk("Symbol letters", 0, 0, 0.5, 0.5, 0.5, 0), Ink("Symbol letters drawn", 0, 0, 0.5, 0.5),
          SameInk("Wingdings marks", 0, 0.5, 0.5, 0.5, 0.5, 0.5),
          Ink("Wingdings marks drawn", 0, 0.5, 0.5, 0.5)}});

    // An icon with per-pixel alpha (its header giving colour masks), and the same at half its constant
    // alpha, on blue.
    std::vector<uint32_t> Icon(16, 0);
    for (int Y = 1; Y < 3; ++Y)
        for (int X = 1; X < 3; ++X) Icon[static_cast<size_t>(Y * 4 + X)] = 0xFFFF0000;
    Out.push_back({"alpha_icon.emf",
                   200,
                   100,
                   TEMFFile(200, 100)
                       .Brush(1, 0, 0xFF0000)
                       .Select(1)
                       .Select(0x80000008)  // the null pen
                       .Rectangle(0, 0, 201, 101)
                       .Raw(emr::ALPHABLEND, AlphaBlendBody(20, 20, 60, 60, 255, true, 4, 4, Icon, true))
                       .Raw(emr::ALPHABLEND, AlphaBlendBody(120, 20, 60, 60, 128, true, 4, 4, Icon))
                       .Finish(),
                   {Colour("the icon's clear border", 0.135, 0.27, Blue), Colour("the icon", 0.25, 0.5, Red),
                    Colour("the faded icon's clear border", 0.635, 0.27, Blue),
                    Colour("the faded icon", 0.75, 0.5, 0x800080, 50)}});

    // A chart with EMF+ records and its plain copy in a file of 64 KiB and 16 bytes (the low half of its
    // size a small number), whose brush and font have high handles.
    {
        auto Chart = [](TEMFFile&& F) {
            return F.Select(0x80000004)
                .Brush(40, 0, 0xE0E0E0)
                .Select(40)
                .Rectangle(0, 0, 201, 101)
                .Font(41, 30, 400, u"Arial")
                .Select(41)
                .Record(emr::SETBKMODE, {1})
                .Text(20, 30, u"AXIS")
                .Finish();
        };
        const size_t Plain = Chart(TEMFFile(200, 100, 48)).size();
        const auto Comment = static_cast<uint32_t>(65536 + 16 - Plain);
        Out.push_back(
            {"dual_chart.emf",
             200,
             100,
             Chart(std::move(TEMFFile(200, 100, 48).Raw(emr::GDICOMMENT, EMFPlusCommentBody(Comment)))),
             {Colour("the light background", 0.9, 0.9, 0xE0E0E0, 20), Ink("the label", 0.1, 0.3, 0.4, 0.4)}});
    }

    // EMF+ records only: transforms, brushes, a pen, rectangles, an ellipse, a polygon, a string in a font,
    // a picture and a clip.
    {
        const uint16_t Brush = 0x100, Pen = 0x200, Image = 0x500, Font = 0x600, ColourGiven = 0x8000;
        TPlusData Picture;  // a 2 x 2 bitmap of 32-bit pixels with alpha, all magenta
        Picture.U32(0xDBC01002).U32(1).U32(2).U32(2).U32(8).U32(0x0026200A).U32(0);
        for (int i = 0; i < 4; ++i) Picture.U32(0xFFFF00FF);
        const TEmfPlusRecords Plus =
            TEmfPlusRecords()
                .Record(0x4030, 2, TPlusData().F32(1))  // page: pixels
                .Record(0x4008, Brush | 0, TPlusData().U32(0xDBC01002).U32(0).U32(0xFFFF0000))
                .Record(0x400A, 0, TPlusData().U32(0).U32(1).Rect(10, 10, 80, 80))
                .Record(0x4008, Pen | 1,
                        TPlusData()
                            .U32(0xDBC01002)
                            .U32(0)
                            .U32(0)
                            .U32(2)
                            .F32(6)
                            .U32(0xDBC01002)
                            .U32(0)
                            .U32(0xFF0000FF))
                .Record(0x400F, 1, TPlusData().Rect(110, 10, 80, 80))
                .Record(0x4025, 0, TPlusData().U32(7))
                .Record(0x402D, 0, TPlusData().F32(150).F32(50))
                .Record(0x400C, ColourGiven,
                        TPlusData().U32(0xFF00A000).U32(3).F32(-15).F32(-15).F32(15).F32(-15).F32(0).F32(15))
                .Record(0x4026, 0, TPlusData().U32(7))
                .Record(0x4008, Font | 2,
                        TPlusData().U32(0xDBC01002).F32(20).U32(2).U32(0).U32(0).U32(5).Text(u"Arial"))
                .Record(0x401C, ColourGiven | 2,
                        TPlusData().U32(0xFF000000).U32(0xFFFFFFFF).U32(3).Rect(10, 88, 100, 30).Text(u"EMF"))
                .Record(0x4008, Image | 3, Picture)
                .Record(0x401A, 3, TPlusData().U32(0xFFFFFFFF).U32(2).Rect(0, 0, 2, 2).Rect(160, 90, 30, 20))
                .Record(0x4032, 0, TPlusData().Rect(0, 0, 100, 120))
                .Record(0x400A, ColourGiven, TPlusData().U32(0xFFFFD000).U32(1).Rect(90, 0, 40, 5))
                .Record(0x4002, 0);
        Out.push_back(
            {"emfplus_only.emf",
             200,
             120,
             TEMFFile(200, 120).Raw(emr::GDICOMMENT, Plus.Comment()).Finish(),
             {Colour("the filled rectangle", 0.25, 0.42, Red),
              Colour("the ellipse's outline", 0.55, 0.42, Blue, 60),
              Colour("the moved polygon", 0.75, 0.38, Green),
              Colour("the clipped rectangle", 0.475, 0.02, 0xFFD000),
              Colour("nothing beyond the clip", 0.525, 0.02, White),
              Colour("the picture", 0.875, 0.83, 0xFF00FF), Ink("the string", 0.05, 0.72, 0.4, 0.28)}});
    }

    // A ring as a path of two ellipses in opposite directions, filled by winding; a chord under a mapping
    // with y upwards.
    Out.push_back({"ring_and_chord.emf",
                   200,
                   100,
                   TEMFFile(200, 100)
                       .Brush(1, 0, 0x00A000)
                       .Select(1)
                       .Select(0x80000008)
                       .Record(emr::SETPOLYFILLMODE, {2})
                       .Record(emr::BEGINPATH)
                       .Record(emr::ELLIPSE, {10, 10, 90, 90})
                       .Record(emr::SETARCDIRECTION, {2})
                       .Record(emr::ELLIPSE, {30, 30, 70, 70})
                       .Record(emr::SETARCDIRECTION, {1})
                       .Record(emr::ENDPATH)
                       .Record(emr::FILLPATH, {0, 0, 0, 0})
                       .Record(emr::SETMAPMODE, {8})
                       .Record(emr::SETWINDOWEXTEX, {100, 100})
                       .Record(emr::SETVIEWPORTORGEX, {100, 100})
                       .Record(emr::SETVIEWPORTEXTEX, {100, -100})
                       .Record(emr::CHORD, {10, 10, 90, 90, 90, 50, 10, 50})
                       .Finish(),
                   {Colour("the ring", 0.1, 0.5, Green), Colour("the ring's hole", 0.25, 0.5, White),
                    Colour("the chord above its line", 0.75, 0.3, Green),
                    Colour("nothing below the chord's line", 0.75, 0.7, White)}});
    return Out;
}
