// The player template as the application carries it: three SWF tag streams (player, preloader, navigation
// bar), each after a 3-byte little-endian length and stored with every byte complemented. Resources are
// registered by name and type at start-up, the way a program's own module resources are found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Makes Bytes findable under Name and Type; a second registration replaces the first.
void RegisterResource(const std::string& Name, const std::string& Type, std::vector<uint8_t> Bytes);
// nullptr when no such resource is registered; "PictavoResource" of type "BIN" is built in.
const std::vector<uint8_t>* FindResource(const std::string& Name, const std::string& Type);

constexpr const char* TemplateResourceName = "PictavoResource";
constexpr const char* TemplateResourceType = "BIN";

// The resource of three tag streams (each everything after an SWF header, ending with the End tag). A
// stream of 16 MB or more raises ESWFError, since its length would not fit the 3 bytes.
std::vector<uint8_t> PackTemplate(const std::array<std::vector<uint8_t>, 3>& TagStreams);
