// Writes the movie the projector check plays: a 320 x 240 stage (CWS, 12.5 frames per second) whose left
// half is red and right half the blue background, so a screenshot tells the movie's picture and size apart
// from anything else on the screen.
//   e2e_projector_movie OUT.swf [fullscreen]   "fullscreen" adds FSCommand("fullscreen", "true")
#include <iostream>
#include <string>

#include "FlashMovie.h"
#include "FlashShape.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "fullscreen")) {
        std::cerr << "Usage: e2e_projector_movie OUT.swf [fullscreen]\n";
        return 2;
    }
    try {
        TFlashMovie M(0, 0, 320, 240, 12.5f, true);
        M.SetVersion(8);
        M.SetCompressed(true);
        M.BackgroundColor() = TSWFRGB{0, 96, 160};
        TFlashShape* Left = M.AddRectangle(0, 0, 160, 240);
        Left->AddSolidFill(TSWFRGB{255, 0, 0});
        M.PlaceObject(Left, 1);
        if (argc == 3) M.FrameActions().FSCommand("fullscreen", "true");
        M.ShowFrame();
        M.BuildBody();
        M.SaveToFile(argv[1]);
    } catch (const std::exception& Error) {
        std::cerr << "e2e_projector_movie: " << Error.what() << "\n";
        return 1;
    }
    return 0;
}
