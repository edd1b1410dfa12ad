// Writes a movie that shows one picture of every bitmap kind the image character writes, side by side, and
// beside it the pictures, and a JSON file with the tag codes and the colour expected at chosen pixels.
//   e2e_bitmaps FOLDER   writes FOLDER/bitmaps.swf, FOLDER/bitmaps.json and the picture files
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "FlashImage.h"
#include "FlashMovie.h"
#include "SWFShapes.h"

namespace {

constexpr int Size = 64, Block = 32, Cell = 80, Margin = 8, Columns = 3;
const TSWFRGB Background{200, 200, 200};

struct TColour {
    uint8_t R = 0, G = 0, B = 0, A = 255;
};

// The four blocks of a picture: top left, top right, bottom left, bottom right.
using TBlocks = std::vector<TColour>;

TColour BlockAt(const TBlocks& Blocks, int X, int Y) {
    return Blocks[(Y >= Block ? 2 : 0) + (X >= Block ? 1 : 0)];
}

void Put16(std::vector<uint8_t>& B, unsigned V) {
    B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)});
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
}

void WriteFile(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    std::ofstream(Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
}

// A bottom-up BMP with a 40-byte header; Pixel(X, Y, Out) appends one pixel of an image row.
template <class TPixel>
void WriteBMP(const std::string& Name, int Bits, const std::vector<TColour>& Palette, TPixel&& Pixel) {
    std::vector<uint8_t> Rows;
    for (int Y = Size - 1; Y >= 0; --Y) {
        const size_t Start = Rows.size();
        for (int X = 0; X < Size; ++X) Pixel(X, Y, Rows);
        while ((Rows.size() - Start) % 4) Rows.push_back(0);
    }
    std::vector<uint8_t> B = {'B', 'M'};
    const uint32_t Offset = 54 + 4 * static_cast<uint32_t>(Palette.size());
    Put32(B, Offset + static_cast<uint32_t>(Rows.size()));
    Put32(B, 0);
    Put32(B, Offset);
    Put32(B, 40);
    Put32(B, Size);
    Put32(B, Size);
    Put16(B, 1);
    Put16(B, static_cast<unsigned>(Bits));
    Put32(B, 0);
    Put32(B, static_cast<uint32_t>(Rows.size()));
    Put32(B, 2835);
    Put32(B, 2835);
    Put32(B, static_cast<uint32_t>(Palette.size()));
    Put32(B, 0);
    for (const TColour& C : Palette) B.insert(B.end(), {C.B, C.G, C.R, C.A});
    B.insert(B.end(), Rows.begin(), Rows.end());
    WriteFile(Name, B);
}

// Binary PPM of the blocks' colours, and a PGM of their alpha, for ImageMagick to turn into other formats.
void WriteNetpbm(const std::string& Stem, const TBlocks& Blocks) {
    const std::string Head = std::to_string(Size) + " " + std::to_string(Size) + "\n255\n";
    std::vector<uint8_t> Colour(Head.begin(), Head.end()), Alpha(Head.begin(), Head.end());
    Colour.insert(Colour.begin(), {'P', '6', '\n'});
    Alpha.insert(Alpha.begin(), {'P', '5', '\n'});
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            const TColour C = BlockAt(Blocks, X, Y);
            Colour.insert(Colour.end(), {C.R, C.G, C.B});
            Alpha.push_back(C.A);
        }
    WriteFile(Stem + ".ppm", Colour);
    WriteFile(Stem + ".pgm", Alpha);
}

void Run(const std::string& Command) {
    if (std::system((Command + " 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + Command);
}

// A rectangle of the picture's size filled with it, one twip of the fill per twip of the shape.
std::unique_ptr<TSWFDefineShape> BitmapShape(uint16_t ShapeID, uint16_t BitmapID) {
    auto Shape = std::make_unique<TSWFDefineShape>();
    Shape->ShapeID = ShapeID;
    const int32_t W = Size * 20;
    Shape->ShapeBounds = TSWFKeptRect(0, 0, W, W);
    auto Fill = std::make_unique<TSWFImageFill>();
    Fill->FillStyleType = fsClippedBitmap;
    Fill->BitmapID = BitmapID;
    Fill->BitmapMatrix.SetScale(20, 20);
    Shape->FillStyles.Add(std::move(Fill));
    auto Start = std::make_unique<TSWFStyleChangeRecord>();
    Start->SetMoveTo(0, 0);
    Start->SetFillStyle1(1);
    Shape->Records.Add(std::move(Start));
    Shape->Records.Add(std::make_unique<TSWFStraightEdgeRecord>(W, 0));
    Shape->Records.Add(std::make_unique<TSWFStraightEdgeRecord>(0, W));
    Shape->Records.Add(std::make_unique<TSWFStraightEdgeRecord>(-W, 0));
    Shape->Records.Add(std::make_unique<TSWFStraightEdgeRecord>(0, -W));
    Shape->Records.Add(std::make_unique<TSWFEndShapeRecord>());
    return Shape;
}

struct TPicture {
    std::string What, File;
    TBlocks Blocks;
    int Code;  // the bitmap tag expected
    bool AsJPEG = false;
};

// The colour a block shows over the background.
std::vector<int> Shown(const TColour& C) {
    auto Mix = [&](int V, int Bg) {
        return static_cast<int>(std::lround((V * C.A + Bg * (255 - C.A)) / 255.0));
    };
    return {Mix(C.R, Background.R), Mix(C.G, Background.G), Mix(C.B, Background.B)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: e2e_bitmaps FOLDER\n";
        return 2;
    }
    const std::string Dir = std::string(argv[1]) + "/";
    const TColour Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0},
        White{255, 255, 255}, Magenta{255, 0, 255}, Cyan{0, 255, 255}, Black{0, 0, 0}, Orange{255, 128, 0},
        Purple{128, 0, 128};

    std::vector<TPicture> Pictures = {
        {"baseline JPEG", "baseline.jpg", {Red, Green, Blue, Yellow}, 21},
        {"progressive JPEG", "progressive.jpg", {Orange, Purple, Cyan, White}, 21},
        {"32-bit BMP as JPEG with alpha",
         "alpha32.bmp",
         {Red, {0, 0, 255, 128}, {0, 255, 0, 64}, {255, 255, 0, 0}},
         35,
         true},
        {"8-bit BMP", "palette8.bmp", {Magenta, Cyan, Yellow, Black}, 20},
        {"16-bit BMP", "rgb16.bmp", {Blue, Red, White, Green}, 20},
        {"24-bit BMP", "rgb24.bmp", {Orange, Blue, Purple, Green}, 20},
        {"8-bit BMP with a clear entry", "clear8.bmp", {Red, {0, 0, 0, 0}, Blue, Green}, 36},
        {"PNG with alpha", "alpha.png", {Green, {255, 0, 0, 128}, {0, 0, 0, 0}, Blue}, 36},
        {"GIF", "palette.gif", {Yellow, Magenta, Black, Cyan}, 20},
    };

    for (const TPicture& P : Pictures) {
        const std::string Path = Dir + P.File, Stem = Dir + P.File.substr(0, P.File.find('.'));
        const TBlocks& B = P.Blocks;
        if (P.File == "baseline.jpg" || P.File == "progressive.jpg") {
            WriteNetpbm(Stem, B);
            Run("convert " + Stem + ".ppm -quality 95 -interlace " +
                (P.File == "baseline.jpg" ? "none " : "Plane ") + Path);
        } else if (P.File == "alpha.png" || P.File == "palette.gif") {
            WriteNetpbm(Stem, B);
            Run("convert " + Stem + ".ppm " + Stem + ".pgm -alpha off -compose CopyOpacity -composite " +
                (P.File == "alpha.png" ? "PNG32:" : "") + Path);
        } else if (P.File == "alpha32.bmp") {
            WriteBMP(Path, 32, {}, [&](int X, int Y, std::vector<uint8_t>& Out) {
                const TColour C = BlockAt(B, X, Y);
                Out.insert(Out.end(), {C.B, C.G, C.R, C.A});
            });
        } else if (P.File == "rgb24.bmp") {
            WriteBMP(Path, 24, {}, [&](int X, int Y, std::vector<uint8_t>& Out) {
                const TColour C = BlockAt(B, X, Y);
                Out.insert(Out.end(), {C.B, C.G, C.R});
            });
        } else if (P.File == "rgb16.bmp") {
            // 5-5-5; the colours use only full and empty channels, which every player widens the same way.
            WriteBMP(Path, 16, {}, [&](int X, int Y, std::vector<uint8_t>& Out) {
                const TColour C = BlockAt(B, X, Y);
                Put16(Out, (C.R >> 3) << 10 | (C.G >> 3) << 5 | C.B >> 3);
            });
        } else {
            // 8-bit: one palette entry per block after two unused ones; the clear picture mixes alpha 0 and
            // 255 (its clear entry must be the first with alpha 0).
            const bool Clear = P.File == "clear8.bmp";
            std::vector<TColour> Palette = {{9, 9, 9, uint8_t(Clear ? 255 : 0)},
                                            {7, 7, 7, uint8_t(Clear ? 255 : 0)}};
            for (TColour C : B) {
                if (!Clear) C.A = 0;  // BMP files leave the alpha byte 0 for opaque entries
                Palette.push_back(C);
            }
            WriteBMP(Path, 8, Palette, [&](int X, int Y, std::vector<uint8_t>& Out) {
                Out.push_back(static_cast<uint8_t>(2 + (Y >= Block ? 2 : 0) + (X >= Block ? 1 : 0)));
            });
        }
    }

    TFlashMovie Movie(0, 0, Margin + Columns * Cell, Margin + 3 * Cell, 12, true);
    // Version 7: swf-parser reads JPEG data with the leading end-and-start markers only before version 8.
    Movie.SetVersion(7);
    Movie.BackgroundColor() = Background;
    Movie.CheckImageAlpha = true;  // the PNG's alpha is real
    std::ostringstream Points, Codes;
    Codes << "[9";
    for (size_t i = 0; i < Pictures.size(); ++i) {
        const TPicture& P = Pictures[i];
        TFlashImage* Image = Movie.AddImage(Dir + P.File);
        if (P.AsJPEG) Image->SetAsJPEG(true);
        const uint16_t ShapeID = Movie.NextCharacterID++;
        Movie.AddFlashObject(BitmapShape(ShapeID, Image->CharacterID()));
        const int Left = Margin + static_cast<int>(i % Columns) * Cell,
                  Top = Margin + static_cast<int>(i / Columns) * Cell;
        auto Place = std::make_unique<TSWFPlaceObject2>();
        Place->Depth = static_cast<uint16_t>(i + 1);
        Place->SetCharacterID(ShapeID);
        Place->Matrix().SetTranslate(Left * 20, Top * 20);
        Movie.AddFlashObject(std::move(Place));
        Codes << "," << P.Code << ",2,26";
        for (int k = 0; k < 4; ++k) {
            const int X = Left + Block / 2 + (k & 1) * Block, Y = Top + Block / 2 + (k >> 1) * Block;
            const std::vector<int> C = Shown(P.Blocks[k]);
            Points << (Points.tellp() ? "," : "") << "{\"what\":\"" << P.What << ", block " << k
                   << "\",\"x\":" << X << ",\"y\":" << Y << ",\"rgb\":[" << C[0] << "," << C[1] << "," << C[2]
                   << "]}";
        }
    }
    Movie.ShowFrame();
    Codes << ",1,0]";
    Movie.BuildBody();
    Movie.SaveToFile(Dir + "bitmaps.swf");

    std::ofstream(Dir + "bitmaps.json")
        << "{\"width\":" << Movie.Width() << ",\"height\":" << Movie.Height()
        << ",\"version\":" << int(Movie.Version()) << ",\"codes\":" << Codes.str() << ",\"points\":["
        << Points.str() << "]}\n";
    std::cout << Dir << "bitmaps.swf\n";
    return 0;
}
