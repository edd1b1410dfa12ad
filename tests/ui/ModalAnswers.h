// Answering modal dialogs from a test: the answer runs inside the dialog's own event loop once it shows, and
// a dialog left open is closed after a while, with a failure, so that a test never hangs in exec().
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace uitest {

// Runs Answer on the first modal dialog of type T that becomes the active modal window. The wait ends with
// Context, so that an answer never outlives the test (or the dialog) it belongs to.
template <typename T>
void WhenShown(QObject* Context, std::function<void(T*)> Answer, int TimeoutMs = 20000) {
    auto* Timer = new QTimer(Context);
    auto Clock = std::make_shared<QElapsedTimer>();
    Clock->start();
    Timer->setInterval(10);
    QObject::connect(Timer, &QTimer::timeout, [Timer, Clock, Answer, TimeoutMs] {
        T* Dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!Dialog && Clock->elapsed() < TimeoutMs) return;
        Timer->stop();
        Timer->deleteLater();
        if (!Dialog) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
            return;
        }
        Answer(Dialog);
    });
    Timer->start();
}

// Closes every modal dialog still open after TimeoutMs, as a failure.
class TModalWatchdog {
  public:
    explicit TModalWatchdog(int TimeoutMs = 60000) {
        Timer_.setSingleShot(true);
        QObject::connect(&Timer_, &QTimer::timeout, [] {
            while (auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a dialog was left open: " << Dialog->metaObject()->className();
                Dialog->reject();
            }
        });
        Timer_.start(TimeoutMs);
    }

  private:
    QTimer Timer_;
};

}  // namespace uitest
