// Pictavo's name, version and addresses, and the documents that come with it, in one place.
#pragma once

#ifndef PICTAVO_VERSION
#define PICTAVO_VERSION "0.0.0"
#endif

namespace appinfo {
inline constexpr const char* Name = "Pictavo";
inline constexpr const char* Version = PICTAVO_VERSION;
inline constexpr const char* HomePage = "https://pictavo.example/";
inline constexpr const char* SupportMail = "support@pictavo.example";
// In the application's folder.
inline constexpr const char* HelpFile = "help/index.html";
inline constexpr const char* FaqFile = "help/faq.html";
inline constexpr const char* LicenseFile = "help/license.html";
}  // namespace appinfo
