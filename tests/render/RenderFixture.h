// Shows for the renderer's tests: slides of solid-colour pictures written to a folder of their own.
#pragma once

#include <unistd.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "SSObjects.h"
#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "StageRenderer.h"

namespace rendertest {

class TTempPictures {
  public:
    TTempPictures() {
        Folder_ = std::filesystem::temp_directory_path() /
                  ("pictavo-render-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
                   std::to_string(::getpid()));
        std::filesystem::create_directories(Folder_);
    }
    ~TTempPictures() {
        std::error_code Ignored;
        std::filesystem::remove_all(Folder_, Ignored);
    }
    // A PNG of one colour (lossless, so pixels can be compared exactly).
    std::string Solid(const std::string& Name, int W, int H, QColor Colour) {
        QImage Image(W, H, QImage::Format_RGB32);
        Image.fill(Colour);
        return Save(Name, Image);
    }
    std::string Save(const std::string& Name, const QImage& Image) {
        const std::string Path = (Folder_ / (Name + ".png")).string();
        Image.save(QString::fromStdString(Path), "PNG");
        return Path;
    }
    const std::filesystem::path& Folder() const { return Folder_; }

  private:
    std::filesystem::path Folder_;
};

// A slide list and its pictures, built up slide by slide, then drawn.
struct TTestShow {
    TSSObjectList Slides;
    std::vector<std::vector<TFileArtwork::TPicture>> Pictures;

    TSSObject& Add(const std::vector<std::string>& Files) {
        Slides.push_back(std::make_unique<TSSObject>());
        std::vector<TFileArtwork::TPicture> P;
        for (const std::string& F : Files) P.push_back({F, {}});
        Pictures.push_back(P);
        return *Slides.back();
    }
};

inline QColor PixelAt(const QImage& Image, int X, int Y) {
    return QColor(Image.pixel(X, Y));
}

// Whether two colours differ by at most Tolerance in every channel.
inline bool Near(QColor A, QColor B, int Tolerance = 2) {
    return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
           std::abs(A.blue() - B.blue()) <= Tolerance;
}

}  // namespace rendertest
