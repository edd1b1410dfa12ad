/*
 * Builds a timeline from the engine's slides, sounds and end duration with a default ending, draws
 * its frame at time 0 and saves that frame as a JPEG at quality 90.
 */
#include "StartPicture.h"

#include <QImageWriter>

#include "ShowTimeline.h"
#include "SlideShowEngine.h"
#include "StageRenderer.h"
#include "Stream.h"

void WriteStartPicture(const TSlideShowEngine& Engine,
                       const std::vector<std::vector<TFileArtwork::TPicture>>& SlidePictures,
                       QColor Background, const std::string& Path) {
    const TShowTimeline Timeline(Engine.Slides, Engine.Sounds, Engine.EndDuration, TShowEnding{});
    TFileArtwork Artwork(SlidePictures, 2);
    TStageRenderer Renderer(Timeline, Artwork, Engine.Width, Engine.Height, Background);
    QImageWriter Writer(QString::fromStdString(Path), "jpeg");
    Writer.setQuality(90);
    // A failed write raises ESWFError with the path and the writer's own error text, so no picture
    // is reported as made.
    if (!Writer.write(Renderer.Frame(0)))
        throw ESWFError("The start picture \"" + Path +
                        "\" could not be written: " + Writer.errorString().toStdString());
}
