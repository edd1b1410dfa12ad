// A PulseAudio server of the tests' own that plays into a null sink, so that music plays and its position
// moves on a machine without a sound card. Its socket, state and log live in a folder of its own, so test
// runs side by side never share a server; it ends with the test program, even one that crashes.
#pragma once

#include <sys/types.h>

#include <string>

namespace uitest {

class TSoundServer {
  public:
    // Starts the server and points this process's sound output at it (PULSE_SERVER).
    TSoundServer();
    ~TSoundServer();
    TSoundServer(const TSoundServer&) = delete;
    TSoundServer& operator=(const TSoundServer&) = delete;

    bool Ready() const { return Error_.empty(); }
    // Why the server could not be had, with what its log says.
    const std::string& Error() const { return Error_; }

  private:
    void Start();
    void Fail(const std::string& Why);
    bool Exited();
    void End();

    std::string Folder_;
    std::string Socket_;
    pid_t Pid_ = -1;
    std::string Error_;
};

// The program's one server, started on the first call: the sound system connects once for a process.
TSoundServer& SoundServer();

}  // namespace uitest
