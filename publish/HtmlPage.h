// The HTML page that embeds a published movie, the snippet for a page of one's own, and Ruffle's web
// player beside the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AppInfo.h"

// The maker's home page, linked from the page's last line.
inline constexpr const char* PictavoHomePage = appinfo::HomePage;

// The page template, line by line, with the placeholders "Title" (in the title element and the heading),
// "FlashFileName", "swf-width" and "swf-height".
const std::vector<std::string>& HtmlPageTemplate();
// The line that loads Ruffle's web player from the folder "ruffle" beside the page.
inline constexpr const char* WebPlayerScriptLine = "<script src=\"ruffle/ruffle.js\"></script>";
// The template line after which the web player's line goes.
inline constexpr size_t WebPlayerLineAfter = 6;

// The movie's file name as a relative URL: bytes other than letters, digits and the characters a path
// segment holds as they are ("-._~!$&'()*+,;=@") are percent-encoded, so "#", "?", "%", ":", blanks, quotes
// and non-ASCII letters all reach the server as the name they are.
std::string MovieURL(const std::string& FlashFileName);
// Text escaped for HTML: "&", "<" and ">" always, and with Attribute also both quotes.
std::string HtmlEscaped(const std::string& Text, bool Attribute);

// Replaces every "Title" by the title, escaped as text, then, in one pass over the whole text (the title's
// words included), every "FlashFileName" by the movie's URL, escaped for its attribute, and every
// "swf-width" and "swf-height" by the numbers. What a movie name brings in is never replaced again.
std::string FillHtmlPlaceholders(std::string Text, const std::string& Title, const std::string& FlashFileName,
                                 int32_t Width, int32_t Height);
// The page's text: every line ended by CR LF, UTF-8 without a byte-order mark. With the web player and a
// StartPicture (the file of the show's first frame beside the page), the page also shows that picture at
// once, where the movie will show its first photo, hands over to the movie once it shows that photo, and
// scales the stage to the browser's window keeping its shape.
std::string HtmlPageText(const std::string& Title, const std::string& FlashFileName, int32_t Width,
                         int32_t Height, bool WebPlayer, const std::string& StartPicture = {});
// The template from its "<object" through its "</object>", filled in; it takes no title.
std::string HtmlSnippet(const std::string& FlashFileName, int32_t Width, int32_t Height);
// Writes the page safely: a page that cannot be written leaves no partial file and an old page intact.
void WriteHtmlPage(const std::string& PagePath, const std::string& Title, const std::string& FlashFileName,
                   int32_t Width, int32_t Height, bool WebPlayer, const std::string& StartPicture = {});
// The name of the start picture beside a movie: "show.swf" gives "show_start.jpg".
std::string StartPictureName(const std::string& FlashFileName);
class TStagedFiles;
// Stages copies of the files of the web player in SourceFolder (ruffle.js, its WebAssembly and script chunks
// and its licences) for the folder "ruffle" of OutputFolder, which is made when missing. Raises ESWFError
// when ruffle.js is missing.
void CopyWebPlayer(const std::string& SourceFolder, const std::string& OutputFolder, TStagedFiles& Outputs);
