#pragma once
// A desktop's logout (SIGTERM) and Ctrl+C in a terminal (SIGINT) end the program in order.
//
// The Firebird client catches both signals itself once a database has been opened: it shuts
// its engine down (every connection dies under the program) and leaves the process running,
// so the program neither ends nor works. While a TStopSignals lives the engine's shutdown is
// refused and the signal becomes a request, run in the event loop: the program ends as when
// its window is closed, and closes its connection itself.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace zalogar {

class TStopSignals : public QObject
{
public:
    // request runs in the event loop, once, at the first of the signals. One object at a time.
    explicit TStopSignals(std::function<void()> request, QObject* parent = nullptr);
    ~TStopSignals() override;
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    bool Requested() const { return requested_; }

private:
    void Read();

    std::function<void()> request_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};

} // namespace zalogar
