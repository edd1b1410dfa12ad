// A frame in the video's own colours, and the conversion that makes it: full-range RGB in, BT.709
// limited-range Y, U and V planes out, U and V at half the size each way (4:2:0, each the mean of a 2 x 2
// block), as the video's stream is tagged. The conversion is the costly step between drawing a frame and
// encoding it: each drawing thread converts its own frames, and a converted frame takes 1.5 bytes a pixel
// where a drawn one takes 4.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

struct TYuvPicture {
    int Width = 0, Height = 0;
    // The Y rows, then the U rows, then the V rows, each row as long as its plane is wide.
    std::vector<uint8_t> Bytes;

    TYuvPicture() = default;
    TYuvPicture(int W, int H);
    int PlaneWidth(int Plane) const { return Plane == 0 ? Width : (Width + 1) / 2; }
    int PlaneHeight(int Plane) const { return Plane == 0 ? Height : (Height + 1) / 2; }
    uint8_t* Plane(int Plane) { return Bytes.data() + Offset(Plane); }
    const uint8_t* Plane(int Plane) const { return Bytes.data() + Offset(Plane); }
    bool operator==(const TYuvPicture&) const = default;

  private:
    size_t Offset(int Plane) const;
};

// One thread's converter of frames of one size.
class TYuvConverter {
  public:
    // Raises ESWFError for an empty size.
    TYuvConverter(int Width, int Height);

    // Frame (of the converter's size, any format) into Out's planes, Out made of that size first.
    void Convert(const QImage& Frame, TYuvPicture& Out);
    // Into planes given, each with its row length.
    void Convert(const QImage& Frame, uint8_t* const Planes[3], const int Strides[3]);

  private:
    int Width_, Height_;
};
