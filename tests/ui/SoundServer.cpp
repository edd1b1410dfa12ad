/*
 * Runs a separate PulseAudio process for the tests, with its own temporary folder, socket and log.
 * The constructor starts it and waits until the socket accepts a connection, then sets
 * PULSE_SERVER for this process. Any failure is routed through Fail, which records why, adds the
 * server's log and stops the process. The destructor stops the process and deletes the folder.
 */
#include "SoundServer.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace uitest {

namespace {

// The 15 s limit matches the wording of the timeout message in Start.
constexpr auto StartTimeout = std::chrono::seconds(15);
constexpr auto StopTimeout = std::chrono::seconds(5);

// Opens a connection and closes it at once, so it returns true only while the server is listening.
// The zeroed address plus a copy of at most size - 1 characters keeps sun_path null-terminated.
bool Connects(const std::string& Socket) {
    const int S = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (S < 0) return false;
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Socket.c_str(), sizeof Address.sun_path - 1);
    const bool Connected = connect(S, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    close(S);
    return Connected;
}

// Returns an empty string when the log cannot be opened.
std::string LogOf(const std::string& Folder) {
    std::ifstream Log(Folder + "/server.log");
    std::stringstream Text;
    Text << Log.rdbuf();
    return Text.str();
}

}  // namespace

TSoundServer::TSoundServer() {
    Start();
}

TSoundServer::~TSoundServer() {
    End();
    std::error_code Error;
    if (!Folder_.empty()) std::filesystem::remove_all(Folder_, Error);
}

// Fail can be reached from Exited after Pid_ is already -1; End then returns at once.
void TSoundServer::Fail(const std::string& Why) {
    Error_ =
        "The tests' own sound server (PulseAudio with a null sink; './dev setup' installs the package "
        "'pulseaudio') could not be started: " +
        Why;
    // Folder_ is empty when mkdtemp failed, so there is no log to read.
    const std::string Log = Folder_.empty() ? std::string() : LogOf(Folder_);
    if (!Log.empty()) Error_ += "\nIts log:\n" + Log;
    End();
}

void TSoundServer::Start() {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char Template[] = "/tmp/pictavo-sound-XXXXXX";
    if (!mkdtemp(Template)) return Fail(std::string("no folder for it: ") + std::strerror(errno));
    Folder_ = Template;
    Socket_ = Folder_ + "/native";

    // everything the server keeps goes into its folder; nothing of a desktop session is used
    const std::vector<std::string> Arguments = {
        "pulseaudio",
        "--daemonize=no",
        "--system=no",
        "-n",  // no default configuration: only the modules below
        "--exit-idle-time=-1",
        "--use-pid-file=no",
        "--disable-shm=yes",
        "--high-priority=no",
        "--realtime=no",
        "--log-level=warning",
        "--log-target=file:" + Folder_ + "/server.log",
        "--load=module-native-protocol-unix socket=" + Socket_ + " auth-anonymous=1",
        "--load=module-null-sink sink_name=pictavo_tests",
    };
    // Copies the environment, leaving out the session's home, runtime and config folders,
    // PULSE_SERVER and the D-Bus address. Then it points the three folders at Folder_.
    std::vector<std::string> Environment;
    for (char** E = environ; *E; ++E) {
        const std::string Entry = *E;
        const std::string Name = Entry.substr(0, Entry.find('='));
        if (Name != "HOME" && Name != "XDG_RUNTIME_DIR" && Name != "XDG_CONFIG_HOME" &&
            Name != "PULSE_SERVER" && Name != "DBUS_SESSION_BUS_ADDRESS")
            Environment.push_back(Entry);
    }
    for (const char* Name : {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME="})
        Environment.push_back(Name + Folder_);
    // These pointers refer to strings that live until Start returns. The child gets its own copy
    // of them at fork.
    std::vector<char*> Argv, Envp;
    for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    for (const std::string& E : Environment) Envp.push_back(const_cast<char*>(E.c_str()));
    Envp.push_back(nullptr);

    // The parent's pid is taken before fork. If the parent died before prctl took effect, getppid
    // differs and the child exits.
    const pid_t Parent = getpid();
    Pid_ = fork();
    if (Pid_ < 0) return Fail(std::string("fork failed: ") + std::strerror(errno));
    if (Pid_ == 0) {
        // the server goes when the test program goes, however it ends
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != Parent) _exit(1);
        const int Null = open("/dev/null", O_RDWR);
        if (Null >= 0) {
            dup2(Null, 0);
            dup2(Null, 1);
            dup2(Null, 2);
        }
        // execvpe searches PATH. Exit status 127 tells Exited the program was not found.
        execvpe(Argv[0], Argv.data(), Envp.data());
        _exit(127);
    }

    // Polls every 50 ms and checks for an early exit each round, so a server that dies is reported
    // without waiting out the 15 s.
    const auto Deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (!Connects(Socket_)) {
        if (Exited()) return;
        if (std::chrono::steady_clock::now() > Deadline) return Fail("it did not answer within 15 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // PULSE_SERVER is set only once the server answers.
    setenv("PULSE_SERVER", ("unix:" + Socket_).c_str(), 1);
}

// A non-blocking waitpid returns something other than Pid_ while the child runs. Pid_ is cleared
// before Fail so End does not signal a reaped process.
bool TSoundServer::Exited() {
    int Status = 0;
    if (waitpid(Pid_, &Status, WNOHANG) != Pid_) return false;
    Pid_ = -1;
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 127)
        Fail("the program 'pulseaudio' was not found");
    else
        Fail("it ended at once (status " + std::to_string(Status) + ")");
    return true;
}

// Sends SIGTERM and checks every 20 ms for up to 5 s, then kills with SIGKILL and waits. With Pid_
// <= 0 it does nothing, so repeated calls have no effect.
void TSoundServer::End() {
    if (Pid_ <= 0) return;
    kill(Pid_, SIGTERM);
    const auto Deadline = std::chrono::steady_clock::now() + StopTimeout;
    while (waitpid(Pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > Deadline) {
            kill(Pid_, SIGKILL);
            waitpid(Pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Pid_ = -1;
}

// The static is built on the first call and destroyed at program exit, which stops the server and
// deletes its folder.
TSoundServer& SoundServer() {
    static TSoundServer Server;
    return Server;
}

}  // namespace uitest
