#include "shell/StopSignals.h"

#include "data/Errors.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <ibase.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zalogar {

namespace {

// The writing end of the live object's socket pair; -1 while there is none.
std::atomic<int> gWriteFd{-1};
struct sigaction gOldTerm;
struct sigaction gOldInt;

void Tell(int sig)
{
    const int fd = gWriteFd.load();
    if (fd < 0)
        return;
    const int saved = errno;
    const char c = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t written = ::write(fd, &c, 1); // a full socket already holds a request
    errno = saved;
}

void OnSignal(int sig)
{
    Tell(sig);
}

// Called on the Firebird client's own thread before it shuts its engine down. Its shutdown on a
// signal is refused while a request can be made instead: the program closes its connections.
int OnEngineShutdown(const int reason, const int, void*)
{
    if (reason != fb_shutrsn_signal || gWriteFd.load() < 0)
        return 0;
    Tell(SIGTERM);
    return 1;
}

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

TStopSignals::TStopSignals(std::function<void()> request, QObject* parent)
    : QObject(parent), request_(std::move(request))
{
    if (gWriteFd.load() >= 0)
        throw EAssertionFailed(QStringLiteral("Сигналы завершения уже перехвачены") + Z_INFO("StopSignals"));
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0)
        throw Exception(QStringLiteral("Не удалось подготовить перехват сигналов завершения") + Z_INFO("StopSignals"));
    SetNonBlocking(fds_[0]);
    SetNonBlocking(fds_[1]);
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TStopSignals::Read);
    gWriteFd = fds_[0];

    // Registered once for the process: the client keeps its callbacks until it unloads.
    static const bool registered = [] {
        ISC_STATUS_ARRAY status;
        fb_shutdown_callback(status, OnEngineShutdown, fb_shut_confirmation, nullptr);
        return true;
    }();
    (void)registered;

    // Before the client has installed its handlers, and wherever it passes a signal on.
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &gOldTerm);
    ::sigaction(SIGINT, &sa, &gOldInt);
}

TStopSignals::~TStopSignals()
{
    ::sigaction(SIGTERM, &gOldTerm, nullptr);
    ::sigaction(SIGINT, &gOldInt, nullptr);
    gWriteFd = -1;
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TStopSignals::Read()
{
    char buffer[64];
    while (::read(fds_[1], buffer, sizeof buffer) > 0) {
    }
    if (requested_)
        return;
    requested_ = true;
    if (request_)
        request_();
}

} // namespace zalogar
