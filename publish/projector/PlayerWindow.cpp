#include "PlayerWindow.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdio>

#include "ProjectorScheme.h"

namespace {
// Links of the movie (a slide's link, a mail address) open in the user's own browser or mail program; the
// player page itself never navigates away. Other schemes (files, scripts) are not followed.
bool OpenOutside(const QUrl& Url) {
    if (Url.scheme() == "http" || Url.scheme() == "https" || Url.scheme() == "mailto")
        QDesktopServices::openUrl(Url);
    return false;
}

// The page a link for a new window (target "_blank") gets: it hands its address on and goes.
class TLinkPage : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    bool acceptNavigationRequest(const QUrl& Url, NavigationType, bool) override {
        deleteLater();
        return OpenOutside(Url);
    }
};

// The player's page: its problems go to the standard error stream, where whoever started the projector from a
// terminal sees them; links leave for the browser.
class TPlayerPage : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message, int Line,
                                  const QString& Source) override {
        if (Level == InfoMessageLevel && qEnvironmentVariableIsEmpty("PICTAVO_PROJECTOR_LOG")) return;
        const char* Kind = Level == ErrorMessageLevel     ? "error"
                           : Level == WarningMessageLevel ? "warning"
                                                          : "log";
        std::fprintf(stderr, "FlashPlayer: page %s: %s (%s:%d)\n", Kind, qUtf8Printable(Message),
                     qUtf8Printable(Source), Line);
    }
    bool acceptNavigationRequest(const QUrl& Url, NavigationType, bool IsMainFrame) override {
        if (Url.scheme() == TProjectorScheme::Name || !IsMainFrame) return true;
        return OpenOutside(Url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new TLinkPage(profile(), this); }
};

bool IsTrue(const QString& Value) {
    return Value.compare("true", Qt::CaseInsensitive) == 0 || Value == "1" ||
           Value.compare("yes", Qt::CaseInsensitive) == 0;
}
}  // namespace

TPlayerWindow::TPlayerWindow(QByteArray Movie, const TMovieFrame& Frame, const QString& Title)
    // A profile of its own that keeps nothing on disk: a projector leaves no traces behind.
    : Profile_(new QWebEngineProfile(this)) {
    Profile_->installUrlSchemeHandler(
        TProjectorScheme::Name,
        new TProjectorScheme(
            std::move(Movie),
            [this](const QString& Command, const QString& Args) { FSCommand(Command, Args); }, Profile_));
    auto* Player = new TPlayerPage(Profile_, this);
    Player->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    Player->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    Player->setBackgroundColor(Qt::black);
    // The player's own full-screen requests (its context menu) make the window full screen.
    Player->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(Player, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest Request) {
        Request.accept();
        FSCommand("fullscreen", Request.toggleOn() ? "true" : "false");
    });
    setPage(Player);
    setContextMenuPolicy(Qt::NoContextMenu);

    setWindowTitle(Title);
    QSize Size(Frame.Width, Frame.Height);
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        Size = Size.boundedTo(Screen->availableSize());  // the player scales the stage into a smaller window
    resize(Size);

    auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(Escape, &QShortcut::activated, this, &TPlayerWindow::LeaveFullScreen);
    QUrl Page(TProjectorScheme::PageUrl);
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu")) Page.setQuery("renderer=canvas");
    load(Page);
}

// A page must go before its profile, which as the older child would otherwise go first.
TPlayerWindow::~TPlayerWindow() {
    delete page();
}

void TPlayerWindow::FSCommand(const QString& Command, const QString& Args) {
    if (!qEnvironmentVariableIsEmpty("PICTAVO_PROJECTOR_LOG"))
        std::fprintf(stderr, "FlashPlayer: FSCommand %s %s\n", qUtf8Printable(Command), qUtf8Printable(Args));
    const QString Name = Command.trimmed().toLower();
    if (Name == "fullscreen") {
        if (IsTrue(Args))
            EnterFullScreen();
        else
            LeaveFullScreen();
    } else if (Name == "quit") {
        close();
    }
}

// The screen's geometry is also set by hand: without a window manager (a kiosk, Xvfb) the full-screen state
// alone changes nothing.
void TPlayerWindow::EnterFullScreen() {
    if (isFullScreen()) return;
    NormalGeometry_ = geometry();
    showFullScreen();
    if (const QScreen* Screen = screen()) setGeometry(Screen->geometry());
}

void TPlayerWindow::LeaveFullScreen() {
    if (!isFullScreen()) return;
    showNormal();
    setGeometry(NormalGeometry_);
}
