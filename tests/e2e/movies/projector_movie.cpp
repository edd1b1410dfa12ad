// Writes the movie the projector check plays: a 320 x 240 stage (CWS, 12.5 frames per second) whose left
// half is red and right half the blue background, so a screenshot tells the movie's picture and size apart
// from anything else on the screen.
//   e2e_projector_movie OUT.swf                  the plain movie
//   e2e_projector_movie OUT.swf fullscreen       with FSCommand("fullscreen", "true") in its first frame
//   e2e_projector_movie OUT.swf quit             with FSCommand("quit", "") in its first frame
//   e2e_projector_movie OUT.swf link URL         the red half opens URL in a new window when clicked
#include <iostream>
#include <string>

#include "FlashMovie.h"
#include "FlashShape.h"
#include "FlashSprite.h"

int main(int argc, char** argv) {
    const std::string Option = argc > 2 ? argv[2] : "";
    if (argc < 2 || argc > 4 || (argc == 3 && Option != "fullscreen" && Option != "quit") ||
        (argc == 4 && Option != "link")) {
        std::cerr << "Usage: e2e_projector_movie OUT.swf [fullscreen | quit | link URL]\n";
        return 2;
    }
    try {
        TFlashMovie M(0, 0, 320, 240, 12.5f, true);
        M.SetVersion(8);
        M.SetCompressed(true);
        M.BackgroundColor() = TSWFRGB{0, 96, 160};
        TFlashShape* Left = M.AddRectangle(0, 0, 160, 240);
        Left->AddSolidFill(TSWFRGB{255, 0, 0});
        if (Option == "link")
            M.PlaceObject(M.AddSprite(Left), 1)->OnRelease().GetURL(argv[3], "_blank");
        else
            M.PlaceObject(Left, 1);
        if (Option == "fullscreen") M.FrameActions().FSCommand("fullscreen", "true");
        if (Option == "quit") M.FrameActions().FSCommand("quit", "");
        M.ShowFrame();
        M.BuildBody();
        M.SaveToFile(argv[1]);
    } catch (const std::exception& Error) {
        std::cerr << "e2e_projector_movie: " << Error.what() << "\n";
        return 1;
    }
    return 0;
}
