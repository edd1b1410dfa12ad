/*
 * Produces the page that shows a published movie, and a snippet of its object element, from a
 * fixed template of CRLF-joined lines whose placeholder words are replaced by the title, the
 * movie's URL and its size. With the web player, HtmlPageText then inserts a script line into the
 * filled text by offset. When there is a start picture, it also wraps that picture and the object
 * in a stage element. CopyWebPlayer copies the player's files into a ruffle folder in the output.
 */
#include "HtmlPage.h"

#include <filesystem>
#include <system_error>

#include "PublishFiles.h"
#include "Stream.h"

namespace fs = std::filesystem;

// The template is built once, on first use, and shared; callers get their own text by joining its
// lines.
const std::vector<std::string>& HtmlPageTemplate() {
    static const std::vector<std::string> Lines = {
        R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" )"
        R"("http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">)",
        R"(<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en">)",
        R"(<head>)",
        R"(<meta http-equiv="Content-Type" content="text/html; charset=UTF-8" />)",
        // the tab and search engines name the page by it
        R"(<title>Title</title>)",
        R"(</head>)",
        R"(<body bgcolor="#FFFFFF">)",
        R"()",
        R"(<style type="text/css">)",
        R"(<!--)",
        R"(.style1 {)",
        "\tcolor: #006633;",
        "\tfont-weight: bold;",
        R"(})",
        R"(-->)",
        R"(</style>)",
        R"(<!-- saved from url=(0013)about:internet -->)",
        R"(<table align="center" border="0" cellpadding=0 cellspacing=0>)",
        R"(   <tr>)",
        R"(      <td align="center"><H2>Title</H2></td>)",
        R"(   </tr>)",
        R"(   <tr><td align="center"></td></tr>)",
        R"(   <tr>)",
        R"(     <td align="center">)",
        "\t"
        R"(<object classid="clsid:d27cdb6e-ae6d-11cf-96b8-444553540000" )"
        R"(codebase="http://fpdownload.macromedia.com/pub/shockwave/cabs/flash/swflash.cab#version=6,0,0,0" )"
        R"(width="swf-width" height="swf-height" id="tech" align="middle">)",
        "\t\t"
        R"(<param name="allowScriptAccess" value="sameDomain" />)",
        "\t\t"
        R"(<param name="movie" value="FlashFileName" />)",
        "\t\t"
        R"(<param name="quality" value="high" />)",
        "\t\t"
        R"(<embed src="FlashFileName" quality="high" width="swf-width" height="swf-height" name="tech" )"
        R"(align="middle" allowScriptAccess="sameDomain" type="application/x-shockwave-flash" )"
        R"(pluginspage="http://www.macromedia.com/go/getflashplayer" />)",
        "\t"
        R"(</object>)",
        R"(     </td>)",
        R"(   </tr>)",
        R"(   <tr>)",
        R"(      <td align="center" ><br />)",
        R"(        Created by <a href=")" + std::string(PictavoHomePage) + R"(" target="_blank">Pictavo</a>)",
        R"(      </td>)",
        R"(   </tr>)",
        R"(   <tr>)",
        R"(   <td><br /></td>)",
        R"(   </tr>)",
        R"(</table>)",
        R"(</body>)",
        R"(</html>)",
    };
    return Lines;
}

namespace {

void ReplaceAll(std::string& Text, const std::string& Word, const std::string& By) {
    // Searching resumes after the inserted text, so a By that contains Word cannot loop: replacing
    // Title by My Title in "<title>Title" gives "<title>My Title".
    for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + By.size()))
        Text.replace(At, Word.size(), By);
}

std::string JoinLines(const std::vector<std::string>& Lines) {
    std::string Text;
    // Every line, the last included, ends in CRLF, which StartOfLine and the offsets in
    // HtmlPageText count on.
    for (const std::string& Line : Lines) Text += Line + "\r\n";
    return Text;
}

}  // namespace

std::string MovieURL(const std::string& FlashFileName) {
    // Letters, digits and these marks pass through; every other byte, each byte of a UTF-8
    // character included, is written as %XY in upper-case hex.
    static constexpr std::string_view Kept = "-._~!$&'()*+,;=@";
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string URL;
    for (const char C : FlashFileName) {
        const auto B = static_cast<unsigned char>(C);
        if ((B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z') || (B >= '0' && B <= '9') ||
            Kept.find(C) != std::string_view::npos) {
            URL += C;
        } else {
            // A space, 0x20, gives B >> 4 = 2 and B & 15 = 0, so "%20"; 'é' in UTF-8 gives
            // "%C3%A9".
            URL += {'%', Hex[B >> 4], Hex[B & 15]};
        }
    }
    return URL;
}

// The characters & < > are always escaped, and quotes only for an attribute, where they would end
// the value; in element text they stay as they are.
std::string HtmlEscaped(const std::string& Text, bool Attribute) {
    std::string Escaped;
    for (const char C : Text) {
        switch (C) {
            case '&':
                Escaped += "&amp;";
                break;
            case '<':
                Escaped += "&lt;";
                break;
            case '>':
                Escaped += "&gt;";
                break;
            case '"':
                Escaped += Attribute ? "&quot;" : "\"";
                break;
            case '\'':
                Escaped += Attribute ? "&#39;" : "'";
                break;
            default:
                Escaped += C;
        }
    }
    return Escaped;
}

namespace {

// Every placeholder of Words in one pass: the text put in is not searched again.
std::string ReplaceInOnePass(const std::string& Text,
                             const std::vector<std::pair<std::string, std::string>>& Words) {
    // At each position the first entry of Words that matches there wins; when none matches, one
    // character is copied and the scan moves on by one.
    std::string Result;
    for (size_t At = 0; At < Text.size();) {
        bool Replaced = false;
        for (const auto& [Word, By] : Words) {
            if (Text.compare(At, Word.size(), Word) != 0) continue;
            Result += By;
            At += Word.size();
            Replaced = true;
            break;
        }
        if (!Replaced) Result += Text[At++];
    }
    return Result;
}

}  // namespace

std::string FillHtmlPlaceholders(std::string Text, const std::string& Title, const std::string& FlashFileName,
                                 int32_t Width, int32_t Height) {
    // Title is replaced first and on its own, by ReplaceAll. The movie's name is percent-encoded
    // for a URL and then escaped for the attribute it goes into, and the sizes are written in
    // plain decimal.
    ReplaceAll(Text, "Title", HtmlEscaped(Title, false));
    return ReplaceInOnePass(Text, {{"FlashFileName", HtmlEscaped(MovieURL(FlashFileName), true)},
                                   {"swf-width", std::to_string(Width)},
                                   {"swf-height", std::to_string(Height)}});
}

namespace {

// The head's part of the start picture: the stage as large as the window allows, keeping its shape (the
// heading above it is given 120 pixels), the picture over the player until the movie says that its first
// photo is on the stage (or, should it never say so, a while after it has loaded, or at a click).
std::string StartPictureHead(int32_t Width, int32_t Height) {
    // For 800 x 600 the stage gets aspect-ratio 800 / 600 and the width min(100vw - 16px, (100vh -
    // 120px) * 800 / 600).
    const std::string Shape = std::to_string(Width) + " / " + std::to_string(Height);
    return JoinLines({
        R"(<style type="text/css">)",
        "#pictavo-stage { position: relative; margin: 0 auto; aspect-ratio: " + Shape +
            "; width: min(calc(100vw - 16px), calc((100vh - 120px) * " + Shape + ")); }",
        // the web player takes the place of the object, or of the embed element inside it
        "#pictavo-stage > *, #pictavo-stage embed, #pictavo-stage ruffle-embed, #pictavo-stage ruffle-object "
        "{ position: absolute; left: 0; top: 0; width: 100% !important; height: 100% !important; }",
        "#pictavo-start { z-index: 1; }",
        R"(</style>)",
        R"(<script>)",
        R"(window.RufflePlayer = window.RufflePlayer || {};)",
        R"(window.RufflePlayer.config = { autoplay: "on", splashScreen: false };)",
        R"(function pictavoShown() {)",
        R"(  // two frames on, when the player has drawn what it said it shows)",
        R"(  requestAnimationFrame(function () { requestAnimationFrame(function () {)",
        R"(    var Start = document.getElementById("pictavo-start");)",
        R"(    if (Start) Start.parentNode.removeChild(Start);)",
        R"(  }); });)",
        R"(})",
        R"(document.addEventListener("DOMContentLoaded", function () {)",
        R"(  var Start = document.getElementById("pictavo-start");)",
        R"(  if (Start) Start.addEventListener("click", pictavoShown);)",
        R"(  var Stage = document.getElementById("pictavo-stage");)",
        R"(  if (Stage) Stage.addEventListener("loadeddata", function () { setTimeout(pictavoShown, 5000); }, true);)",
        R"(});)",
        R"(</script>)",
    });
}

size_t StartOfLine(const std::string& Text, size_t Line) {
    size_t At = 0;
    for (size_t L = 0; L < Line; ++L) At = Text.find("\r\n", At) + 2;
    return At;
}

}  // namespace

std::string StartPictureName(const std::string& FlashFileName) {
    // "show.swf" gives "show_start.jpg"; a name without a dot gets the suffix appended.
    const size_t Dot = FlashFileName.rfind('.');
    return (Dot == std::string::npos ? FlashFileName : FlashFileName.substr(0, Dot)) + "_start.jpg";
}

std::string HtmlPageText(const std::string& Title, const std::string& FlashFileName, int32_t Width,
                         int32_t Height, bool WebPlayer, const std::string& StartPicture) {
    std::string Text =
        FillHtmlPlaceholders(JoinLines(HtmlPageTemplate()), Title, FlashFileName, Width, Height);
    // Without the web player, the filled template is the whole page.
    if (!WebPlayer) return Text;
    // After the placeholders, so that a title cannot reach into what is put in here.
    if (StartPicture.empty()) {
        // With no start picture, only the player's script line goes in, after the first
        // WebPlayerLineAfter lines.
        Text.insert(StartOfLine(Text, WebPlayerLineAfter), std::string(WebPlayerScriptLine) + "\r\n");
    } else {
        // Deferred, so that the page and its picture show while the player loads.
        Text.insert(StartOfLine(Text, WebPlayerLineAfter),
                    "<script src=\"ruffle/ruffle.js\" defer></script>\r\n");
        // The object goes into the stage, below the picture.
        const size_t Object = Text.rfind("\r\n", Text.find("<object")) + 2;
        // Object is the start of the line holding <object, its tab included; AfterObject is the
        // start of the line after the one holding </object>.
        const size_t AfterObject = Text.find("\r\n", Text.find("</object>")) + 2;
        // The closing tag goes in first: it lies after Object, so inserting it leaves that offset
        // valid, while inserting the opening part first would shift AfterObject.
        Text.insert(AfterObject, "\t</div>\r\n");
        // The start picture's name is URL-encoded and escaped like the movie's, and its alt text
        // is left empty.
        Text.insert(Object, "\t<div id=\"pictavo-stage\">\r\n\t<img id=\"pictavo-start\" src=\"" +
                                HtmlEscaped(MovieURL(StartPicture), true) + "\" alt=\"\" />\r\n");
        // Before the web player's line: the player reads its settings when it starts.
        Text.insert(StartOfLine(Text, WebPlayerLineAfter), StartPictureHead(Width, Height));
    }
    return Text;
}

std::string HtmlSnippet(const std::string& FlashFileName, int32_t Width, int32_t Height) {
    const std::string Text = JoinLines(HtmlPageTemplate());
    // The snippet runs from <object to the end of </object>, whose 9 characters the + 9 takes in.
    const size_t A = Text.find("<object");
    const size_t B = Text.find("</object>");
    // The snippet takes no title: the object element holds none.
    return FillHtmlPlaceholders(Text.substr(A, B - A + 9), "", FlashFileName, Width, Height);
}

void WriteHtmlPage(const std::string& PagePath, const std::string& Title, const std::string& FlashFileName,
                   int32_t Width, int32_t Height, bool WebPlayer, const std::string& StartPicture) {
    // The whole page is built in memory before it is handed to WriteFileSafely.
    WriteFileSafely(PagePath, HtmlPageText(Title, FlashFileName, Width, Height, WebPlayer, StartPicture));
}

namespace {

bool IsWebPlayerFile(const fs::path& File) {
    const std::string Name = File.filename().string();
    const std::string Ext = File.extension().string();
    // rfind(prefix, 0) == 0 tests for a prefix: besides ruffle.js and the .wasm modules,
    // core.ruffle.*.js files and any file whose name starts with LICENSE are taken.
    return Ext == ".wasm" || (Ext == ".js" && (Name == "ruffle.js" || Name.rfind("core.ruffle.", 0) == 0)) ||
           Name.rfind("LICENSE", 0) == 0;
}

}  // namespace

void CopyWebPlayer(const std::string& SourceFolder, const std::string& OutputFolder, TStagedFiles& Outputs) {
    const fs::path Source(SourceFolder);
    std::error_code Error;
    // Only ruffle.js is checked, and it is checked before anything is made, so without it the
    // ruffle folder is not created.
    if (!fs::is_regular_file(Source / "ruffle.js", Error))
        throw ESWFError("The web player is missing: \"" + (Source / "ruffle.js").string() +
                        "\" was not found");
    const fs::path Target = fs::path(OutputFolder) / "ruffle";
    Outputs.MakeFolder(Target.string());
    // Only the folder's own files are looked at, not its subfolders; directory_iterator throws
    // std::filesystem::filesystem_error on a folder it cannot read.
    for (const fs::directory_entry& Entry : fs::directory_iterator(Source)) {
        if (!Entry.is_regular_file() || !IsWebPlayerFile(Entry.path())) continue;
        // Each file is copied to the path that Outputs.Stage returns for its name under the
        // output's ruffle folder.
        CopyFileSafely(Entry.path().string(), Outputs.Stage((Target / Entry.path().filename()).string()));
    }
}
