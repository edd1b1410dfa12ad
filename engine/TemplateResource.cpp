/*
 * Keeps one process-wide table of byte resources keyed by name and type, and packs the template's
 * three tag streams into their stored form. A registered template replaces the built-in one,
 * because FindResource looks in the table before it falls back. The table is a function-local
 * static, so it exists on first use whatever the order of static initialisation.
 */
#include "TemplateResource.h"

#include <map>
#include <utility>

#include "Stream.h"

// The template the build compiled into the program.
const std::vector<uint8_t>& BuiltInTemplateResource();

namespace {
std::map<std::pair<std::string, std::string>, std::vector<uint8_t>>& Resources() {
    static std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> Map;
    return Map;
}
}  // namespace

void RegisterResource(const std::string& Name, const std::string& Type, std::vector<uint8_t> Bytes) {
    Resources()[{Name, Type}] = std::move(Bytes);
}

const std::vector<uint8_t>* FindResource(const std::string& Name, const std::string& Type) {
    auto It = Resources().find({Name, Type});
    if (It != Resources().end()) return &It->second;
    if (Name == TemplateResourceName && Type == TemplateResourceType) return &BuiltInTemplateResource();
    return nullptr;
}

std::vector<uint8_t> PackTemplate(const std::array<std::vector<uint8_t>, 3>& TagStreams) {
    std::vector<uint8_t> Out;
    for (const auto& Part : TagStreams) {
        if (Part.size() >= (1u << 24)) throw ESWFError("A template part of 16 MB or more cannot be stored");
        // Low byte first: a part of 0x012345 bytes is preceded by 0x45, 0x23, 0x01.
        for (int Shift = 0; Shift < 24; Shift += 8) Out.push_back(static_cast<uint8_t>(Part.size() >> Shift));
        for (uint8_t Byte : Part) Out.push_back(static_cast<uint8_t>(~Byte));
    }
    return Out;
}
