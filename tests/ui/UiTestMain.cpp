// The window tests run with a QApplication on the offscreen platform, made before the first test.
#include <QApplication>

#include "Settings.h"
#include "UiTestSupport.h"

extern "C" const char* __lsan_default_suppressions() {
    // fontconfig keeps its caches for the life of the process, and so does the sound system (GStreamer over
    // PulseAudio, with GLib beneath) with what it set up for the music preview; glibc frees a thread's last
    // dlopen/dlsym error when the thread ends, which a library thread still ending at exit has not yet done.
    // GStreamer's FFmpeg audio decoder (gstreamer1.0-libav, where installed) adds side data to packets on its
    // streaming thread and drops some of them without freeing it; FFmpeg keeps no frame pointers, so the
    // quick unwinder ends such a stack in FFmpeg's own function, and the rule names that function. Our own
    // FFmpeg code is checked for leaks by the builder, render and publish tests, which carry no such rule.
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libpulse.so\n"
           "leak:libgstreamer-1.0.so\n"
           "leak:av_packet_add_side_data\n"
           "leak:_dlerror_run\n";
}

namespace uitest {
std::string ProgramFolderOfBuild() {
    return ProgramFolder() + "../bin/";
}
}  // namespace uitest

namespace {

class TQtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int Argc = 1;
        static char Name[] = "ui_tests";
        static char* Argv[] = {Name, nullptr};
        App_ = std::make_unique<QApplication>(Argc, Argv);
    }
    void TearDown() override { App_.reset(); }

  private:
    std::unique_ptr<QApplication> App_;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
