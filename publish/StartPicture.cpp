#include "StartPicture.h"

#include <QImageWriter>

#include "ShowTimeline.h"
#include "SlideArtwork.h"
#include "SlideShowEngine.h"
#include "StageRenderer.h"
#include "Stream.h"

void WriteStartPicture(const TSlideShowEngine& Engine,
                       const std::vector<std::vector<std::string>>& SlidePictures, QColor Background,
                       const std::string& Path) {
    const TShowTimeline Timeline(Engine.Slides, Engine.Sounds, Engine.EndDuration, TShowEnding{});
    std::vector<std::vector<TFileArtwork::TPicture>> Pictures;
    for (const auto& Files : SlidePictures) {
        Pictures.emplace_back();
        for (const std::string& File : Files) Pictures.back().push_back({File, {}});
    }
    TFileArtwork Artwork(std::move(Pictures), 2);
    TStageRenderer Renderer(Timeline, Artwork, Engine.Width, Engine.Height, Background);
    QImageWriter Writer(QString::fromStdString(Path), "jpeg");
    Writer.setQuality(90);
    if (!Writer.write(Renderer.Frame(0)))
        throw ESWFError("The start picture \"" + Path +
                        "\" could not be written: " + Writer.errorString().toStdString());
}
