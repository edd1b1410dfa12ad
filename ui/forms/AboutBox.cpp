/*
 * Builds the About dialog: a QTextBrowser showing Text's HTML above a single OK button that
 * accepts the dialog. Text fills its numbered places from appinfo's version, home page and support
 * address, and from qVersion, which is the Qt library the program runs with.
 */
#include "AboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtGlobal>

#include "AppInfo.h"

QString TAboutBox::Text() {
    // %2 and %3 each appear twice. The multi-argument arg replaces every occurrence of a number,
    // so one argument fills both.
    return QStringLiteral(
               "<h2>Pictavo %1</h2>"
               "<p>Turns photos into slideshow movies with transitions, texts, links and music, published as "
               "a "
               "movie, a web page or a program.</p>"
               "<p>Home page: <a href=\"%2\">%2</a><br>Contact: <a href=\"mailto:%3\">%3</a></p>"
               "<h3>What comes with Pictavo</h3><ul>"
               "<li>Qt %4 — LGPL 3 (The Qt Company and contributors)</li>"
               "<li>libvips — LGPL 2.1 or later</li>"
               "<li>Ruffle web player — MIT or Apache 2.0 (the Ruffle project)</li>"
               "<li>zlib — zlib licence (Jean-loup Gailly and Mark Adler)</li>"
               "<li>libjpeg-turbo — IJG and BSD licences</li>"
               "<li>FreeType — FreeType licence; fontconfig — MIT-style licence</li>"
               "<li>FFmpeg libraries — LGPL 2.1 or later</li>"
               "</ul><p>Pictavo itself: see the licence in the Help menu.</p>")
        .arg(QString::fromLatin1(appinfo::Version), QString::fromLatin1(appinfo::HomePage),
             QString::fromLatin1(appinfo::SupportMail), QString::fromLatin1(qVersion()));
}

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent) {
    setObjectName("aboutBox");
    setWindowTitle(tr("About Pictavo"));
    auto* Body = new QTextBrowser;
    // Links are handed to the desktop, so the home page and the mail address open outside the
    // dialog.
    Body->setOpenExternalLinks(true);
    Body->setHtml(Text());
    Body->setMinimumSize(460, 320);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The layout is given the dialog, so the body and the buttons become its children and go with
    // it.
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Body);
    Layout->addWidget(Buttons);
}
