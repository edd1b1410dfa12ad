// The interpreter of EMF+ records: GDI+'s graphics state of our own (world and page transforms, saved states
// and containers, the clip, an object table of brushes, pens, paths, regions, pictures, fonts and string
// formats) that turns the common drawing records into figures, images and texts in the device units of the
// plain walker, handed to the same outputs.
#pragma once

#include <memory>

#include "EmfPlusReader.h"
#include "MetafilePlayer.h"

class TEmfPlusPlayer {
  public:
    TEmfPlusPlayer(const TMetafile& File, const TEmfPlusReader& Records, TMetafileOutput& Output);
    ~TEmfPlusPlayer();
    // Plays every record; a record whose fields do not fit it is skipped.
    void Play();
    // Device units of the output's pixel: dashes are drawn at least that large.
    double Pixel = 1;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};
