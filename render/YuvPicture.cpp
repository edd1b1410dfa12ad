#include "YuvPicture.h"

#include "Stream.h"

namespace {

// BT.709 from full-range RGB to limited range, in 16.16 fixed point: Y spans 16..235, U and V 16..240. The
// chroma rows sum to 0, so a grey keeps U and V at 128 exactly.
constexpr int32_t YR = 11966, YG = 40254, YB = 4064;
constexpr int32_t UR = -6596, UG = -22188, UB = 28784;
constexpr int32_t VR = 28784, VG = -26145, VB = -2639;
constexpr int32_t LumaBase = (16 << 16) + (1 << 15);
// Chroma is taken from the sum of four pixels: two more bits, and its rounding.
constexpr int32_t ChromaBase = (128 << 18) + (1 << 17);

// Plain loops over 32-bit pixels, which the compiler turns into vector code: twice, for processors with
// AVX2 (eight 32-bit products an instruction; SSE2 has none for 32 bits and takes several) and for the
// others, chosen when the program starts.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef PIXEL_LOOP
#define PIXEL_LOOP
#endif

PIXEL_LOOP void LumaRow(const uint32_t* __restrict In, uint8_t* __restrict Out, int Width) {
    for (int X = 0; X < Width; ++X) {
        const uint32_t P = In[X];
        const int32_t R = (P >> 16) & 255, G = (P >> 8) & 255, B = P & 255;
        Out[X] = static_cast<uint8_t>((YR * R + YG * G + YB * B + LumaBase) >> 16);
    }
}

// U and V of the 2 x 2 blocks of rows A and B (the same row at an odd height's end); an odd width's last
// column counts twice.
PIXEL_LOOP void ChromaRow(const uint32_t* __restrict A, const uint32_t* __restrict B, uint8_t* __restrict U,
                          uint8_t* __restrict V, int Width) {
    const int Pairs = Width / 2;
    for (int X = 0; X < Pairs; ++X) {
        const uint32_t P0 = A[2 * X], P1 = A[2 * X + 1], P2 = B[2 * X], P3 = B[2 * X + 1];
        const int32_t R = static_cast<int32_t>(((P0 >> 16) & 255) + ((P1 >> 16) & 255) + ((P2 >> 16) & 255) +
                                               ((P3 >> 16) & 255));
        const int32_t G = static_cast<int32_t>(((P0 >> 8) & 255) + ((P1 >> 8) & 255) + ((P2 >> 8) & 255) +
                                               ((P3 >> 8) & 255));
        const int32_t Bl = static_cast<int32_t>((P0 & 255) + (P1 & 255) + (P2 & 255) + (P3 & 255));
        U[X] = static_cast<uint8_t>((UR * R + UG * G + UB * Bl + ChromaBase) >> 18);
        V[X] = static_cast<uint8_t>((VR * R + VG * G + VB * Bl + ChromaBase) >> 18);
    }
    if (Width % 2) {
        const uint32_t P0 = A[Width - 1], P2 = B[Width - 1];
        const auto R = static_cast<int32_t>(2 * (((P0 >> 16) & 255) + ((P2 >> 16) & 255)));
        const auto G = static_cast<int32_t>(2 * (((P0 >> 8) & 255) + ((P2 >> 8) & 255)));
        const auto Bl = static_cast<int32_t>(2 * ((P0 & 255) + (P2 & 255)));
        U[Pairs] = static_cast<uint8_t>((UR * R + UG * G + UB * Bl + ChromaBase) >> 18);
        V[Pairs] = static_cast<uint8_t>((VR * R + VG * G + VB * Bl + ChromaBase) >> 18);
    }
}

}  // namespace

TYuvPicture::TYuvPicture(int W, int H)
    : Width(W), Height(H), Bytes(size_t(W) * H + 2 * size_t((W + 1) / 2) * ((H + 1) / 2)) {}

size_t TYuvPicture::Offset(int Plane) const {
    const size_t Luma = size_t(Width) * Height, Chroma = size_t(PlaneWidth(1)) * PlaneHeight(1);
    return Plane == 0 ? 0 : Plane == 1 ? Luma : Luma + Chroma;
}

TYuvConverter::TYuvConverter(int Width, int Height) : Width_(Width), Height_(Height) {
    if (Width < 1 || Height < 1) throw ESWFError("the picture converter needs a picture of some size");
}

void TYuvConverter::Convert(const QImage& Frame, TYuvPicture& Out) {
    if (Out.Width != Width_ || Out.Height != Height_) Out = TYuvPicture(Width_, Height_);
    uint8_t* const Planes[3] = {Out.Plane(0), Out.Plane(1), Out.Plane(2)};
    const int Strides[3] = {Out.PlaneWidth(0), Out.PlaneWidth(1), Out.PlaneWidth(2)};
    Convert(Frame, Planes, Strides);
}

void TYuvConverter::Convert(const QImage& Frame, uint8_t* const Planes[3], const int Strides[3]) {
    if (Frame.width() != Width_ || Frame.height() != Height_)
        throw ESWFError("a frame of another size than the video's");
    // The drawn frames are RGB32 already; anything else is brought to it. Alpha is left out: the frames
    // are opaque.
    const QImage Pixels = Frame.format() == QImage::Format_RGB32 || Frame.format() == QImage::Format_ARGB32
                              ? Frame
                              : Frame.convertToFormat(QImage::Format_RGB32);
    const auto Row = [&](int Y) { return reinterpret_cast<const uint32_t*>(Pixels.constScanLine(Y)); };
    // Two rows at a time: their luma, then the chroma of their blocks while they are in the cache.
    for (int Y = 0; Y < Height_; Y += 2) {
        const int Next = Y + 1 < Height_ ? Y + 1 : Y;
        LumaRow(Row(Y), Planes[0] + size_t(Strides[0]) * Y, Width_);
        if (Next != Y) LumaRow(Row(Next), Planes[0] + size_t(Strides[0]) * Next, Width_);
        ChromaRow(Row(Y), Row(Next), Planes[1] + size_t(Strides[1]) * (Y / 2),
                  Planes[2] + size_t(Strides[2]) * (Y / 2), Width_);
    }
}
