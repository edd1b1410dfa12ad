// Writes the small drawings of the metafile kinds that other programs draw (one for each kind of real file we
// once drew wrong) and a JSON file with each drawing's size and what must show where.
//   e2e_metafile_classes FOLDER   writes FOLDER/<drawing> for each and FOLDER/classes.json
#include <fstream>
#include <iostream>
#include <sstream>

#include "../../builder/MetafileClassDrawings.h"

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::cerr << "usage: e2e_metafile_classes FOLDER\n";
        return 2;
    }
    const std::string Folder = Argv[1];
    std::ostringstream Json;
    Json << "[\n";
    bool FirstDrawing = true;
    for (const TClassDrawing& D : MetafileClassDrawings()) {
        std::ofstream(Folder + "/" + D.File, std::ios::binary)
            .write(reinterpret_cast<const char*>(D.Bytes.data()),
                   static_cast<std::streamsize>(D.Bytes.size()));
        Json << (FirstDrawing ? "" : ",\n") << R"(  {"file": ")" << D.File << R"(", "width": )" << D.Width
             << R"(, "height": )" << D.Height << R"(, "checks": [)";
        FirstDrawing = false;
        bool FirstCheck = true;
        for (const TClassCheck& C : D.Checks) {
            static const char* Kinds[] = {"colour", "ink", "same-ink"};
            Json << (FirstCheck ? "" : ", ") << R"({"kind": ")" << Kinds[C.Kind] << R"(", "what": ")"
                 << C.What << R"(", "x": )" << C.X << R"(, "y": )" << C.Y << R"(, "w": )" << C.W
                 << R"(, "h": )" << C.H << R"(, "x2": )" << C.X2 << R"(, "y2": )" << C.Y2 << R"(, "rgb": [)"
                 << (C.RGB >> 16 & 255) << ", " << (C.RGB >> 8 & 255) << ", " << (C.RGB & 255)
                 << R"(], "tolerance": )" << C.Tolerance << "}";
            FirstCheck = false;
        }
        Json << "]}";
    }
    Json << "\n]\n";
    std::ofstream(Folder + "/classes.json") << Json.str();
    std::cout << Folder << "/classes.json\n";
    return 0;
}
