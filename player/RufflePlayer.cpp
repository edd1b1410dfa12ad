#include "RufflePlayer.h"

#include <QDesktopServices>
#include <QStringList>
#include <QUrlQuery>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

#include <cstdio>

#include "PlayerScheme.h"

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

// The player's page: its problems go to the player's log; links leave for the browser.
class TPlayerPage : public QWebEnginePage {
  public:
    TPlayerPage(QWebEngineProfile* Profile, TRufflePlayer* Player)
        : QWebEnginePage(Profile, Player), Player_(Player) {}

  protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString& Message, int Line,
                                  const QString& Source) override {
        if (Level == InfoMessageLevel && !Player_->Verbose()) return;
        const char* Kind = Level == ErrorMessageLevel     ? "error"
                           : Level == WarningMessageLevel ? "warning"
                                                          : "log";
        Player_->Log(QString("page %1: %2 (%3:%4)").arg(Kind, Message, Source).arg(Line));
    }
    bool acceptNavigationRequest(const QUrl& Url, NavigationType, bool IsMainFrame) override {
        if (Url.scheme() == TPlayerScheme::Name || !IsMainFrame) return true;
        return OpenOutside(Url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new TLinkPage(profile(), this); }

  private:
    TRufflePlayer* Player_;
};
}  // namespace

TRufflePlayer::TRufflePlayer(const QString& RuffleFolder, const QString& LogName, QWidget* Parent)
    // A profile of its own that keeps nothing on disk: a player leaves no traces behind.
    : QWebEngineView(Parent), Profile_(new QWebEngineProfile(this)), LogName_(LogName) {
    Scheme_ = new TPlayerScheme(RuffleFolder, Profile_);
    Profile_->installUrlSchemeHandler(TPlayerScheme::Name, Scheme_);
    connect(Scheme_, &TPlayerScheme::FSCommand, this, &TRufflePlayer::FSCommand);
    connect(Scheme_, &TPlayerScheme::MoviePlaying, this, [this](int Take) {
        if (Take != Take_ || !Wanted_) return;
        if (Verbose_) Log(QString("playing after %1 ms").arg(Asked_.elapsed()));
        emit Playing(Asked_.elapsed());
    });
    auto* Page = new TPlayerPage(Profile_, this);
    Page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    Page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    Page->setBackgroundColor(Qt::black);
    // The player's own full-screen requests (its context menu) go to whoever holds the player.
    Page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(Page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest Request) {
        Request.accept();
        emit FullScreenRequested(Request.toggleOn());
    });
    setPage(Page);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(Page, &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        PageReady_ = Ok;
        if (!Ok) Log("the player page cannot be loaded");
        if (Ok && WarmWanted_ && !Wanted_) page()->runJavaScript("pictavo.warm()");
        if (Ok && Wanted_) PlayTake();
    });
    Start();
}

// A page must go before its profile, which as the older child would otherwise go first.
TRufflePlayer::~TRufflePlayer() {
    delete page();
}

void TRufflePlayer::Start() {
    QUrl Page(TPlayerScheme::PageUrl);
    // Without a GPU the player draws on a 2D canvas straight away.
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu")) Page.setQuery("renderer=canvas");
    load(Page);
}

void TRufflePlayer::SetMovieFolder(const QString& Folder) {
    Scheme_->SetMovieFolder(Folder);
}

void TRufflePlayer::Play(QByteArray Movie) {
    Scheme_->SetMovie(std::move(Movie));
    NewTake();
}

void TRufflePlayer::PlayFile(const QString& Path) {
    Scheme_->SetMovieFile(Path);
    NewTake();
}

void TRufflePlayer::NewTake() {
    ++Take_;
    Asked_.start();
    Wanted_ = true;
    // else the page asks for the movie once it is loaded
    if (PageReady_) PlayTake();
}

void TRufflePlayer::PlayTake() {
    const bool Focus = focusPolicy() != Qt::NoFocus;
    page()->runJavaScript(QString("pictavo.play(%1, %2)").arg(Take_).arg(Focus ? "true" : "false"));
}

void TRufflePlayer::Warm() {
    WarmWanted_ = true;
    if (PageReady_ && !Wanted_) page()->runJavaScript("pictavo.warm()");
}

void TRufflePlayer::Stop() {
    Wanted_ = false;
    Scheme_->SetMovie({});
    if (PageReady_) page()->runJavaScript("pictavo.stop()");
}

void TRufflePlayer::Log(const QString& Line) const {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(LogName_), qUtf8Printable(Line));
}

void PrepareRufflePlayer() {
    TPlayerScheme::Register();
    QStringList Flags =
        QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")).split(' ', Qt::SkipEmptyParts);
    const auto Add = [&Flags](const QString& Flag) {
        if (!Flags.contains(Flag)) Flags << Flag;
    };
    // Chromium's sandbox refuses to run as root, and a bare X server such as Xvfb has no GPU to speak of; the
    // flags those need are added then, and only then, to whatever the user set.
    const bool Root = geteuid() == 0;
    const bool BareX = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                       qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP") &&
                       qEnvironmentVariableIsEmpty("XDG_SESSION_TYPE");
    if (Root) Add("--no-sandbox");
    if (Root || BareX) Add("--disable-gpu");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", Flags.join(' ').toLocal8Bit());
    // The engine's report of its graphics set-up is for developers, not for whoever plays a slideshow.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext=false");
}
