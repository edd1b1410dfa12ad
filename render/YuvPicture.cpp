#include "YuvPicture.h"

#include "Stream.h"

extern "C" {
#include <libswscale/swscale.h>
}

TYuvPicture::TYuvPicture(int W, int H)
    : Width(W), Height(H), Bytes(size_t(W) * H + 2 * size_t((W + 1) / 2) * ((H + 1) / 2)) {}

size_t TYuvPicture::Offset(int Plane) const {
    const size_t Luma = size_t(Width) * Height, Chroma = size_t(PlaneWidth(1)) * PlaneHeight(1);
    return Plane == 0 ? 0 : Plane == 1 ? Luma : Luma + Chroma;
}

TYuvConverter::TYuvConverter(int Width, int Height)
    : Width_(Width),
      Height_(Height),
      Sws_(sws_getContext(Width, Height, AV_PIX_FMT_BGRA, Width, Height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                          nullptr, nullptr, nullptr)) {
    if (!Sws_) throw ESWFError("the picture converter cannot be set up");
    // Full-range RGB in, BT.709 limited range out, as the stream is tagged.
    sws_setColorspaceDetails(Sws_, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709),
                             0, 0, 1 << 16, 1 << 16);
}

TYuvConverter::~TYuvConverter() {
    sws_freeContext(Sws_);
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
    // The drawn frames are RGB32 already; anything else is brought to it.
    const QImage Pixels = Frame.format() == QImage::Format_RGB32 || Frame.format() == QImage::Format_ARGB32
                              ? Frame
                              : Frame.convertToFormat(QImage::Format_RGB32);
    const uint8_t* Source[1] = {Pixels.constBits()};
    const int Stride[1] = {static_cast<int>(Pixels.bytesPerLine())};
    sws_scale(Sws_, Source, Stride, 0, Height_, Planes, Strides);
}
