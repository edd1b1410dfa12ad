// A page's photos beside its movie: each shown photo is a numbered JPEG file in a folder named after the
// movie, which the player loads as the show approaches it, so the movie itself stays small and starts at
// once however long the show.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class TSlideShowEngine;
class TSSObject;
class TStagedFiles;

// "show.swf" -> "show_photos/".
std::string PhotoFolderName(const std::string& FlashFileName);

class TPhotoFolder {
  public:
    // The folder goes into OutputFolder with the other outputs of the run, staged with them.
    TPhotoFolder(const std::string& OutputFolder, const std::string& FlashFileName, TStagedFiles& Outputs);

    // A slide of the JPEG picture Picture, copied into the folder; a picture of another kind goes into the
    // movie as before. Raises ESWFError when the picture cannot be read or copied.
    TSSObject* AddSlide(TSlideShowEngine& Engine, const std::string& Picture);
    // The click area under every slide: the first photo's place, without the photo, which it never shows.
    TSSObject* AddClickArea(TSlideShowEngine& Engine, const std::string& FirstPhoto);
    // Whether any photo went into the folder.
    bool Made() const { return Made_; }
    // Numbered photos a run before left in the folder that this run did not write (a show that has become
    // shorter, or whose later photos now go into the movie) go with the commit: the folder holds this show.
    void RemoveLeftovers();

  private:
    std::string Folder_;   // in the output folder, ends with "/"
    std::string Address_;  // relative to the movie, ends with "/"
    TStagedFiles& Outputs_;
    std::set<std::string> Written_;  // file names in the folder
    bool Made_ = false;
};
