#pragma once

#include <exception>
#include <functional>

class QWidget;

namespace brisko {

// The edge of every event handler. Qt lets no exception pass through its event loop, so
// each handler runs inside Run(): an error that ends it is shown in the error box and the
// program goes on. A handler can run nested inside another (moving the focus runs the name
// box's exit handling at once); an error there must end the outer handler too, so it is
// kept and raised again, unchanged, in the outer one by RaiseNestedError(), and shown once,
// by the outermost. A nested event loop (the wait for the mail client) starts a new edge:
// errors of the handlers it runs are shown there, and the wait goes on.
class HandlerGuard {
public:
    // `window`: the window whose handlers it guards, over which their error boxes open.
    explicit HandlerGuard(QWidget* window = nullptr) : window_(window) {}

    void Run(const std::function<void()>& handler);

    // Raises, in the outer handler, the error that ended a handler nested in it.
    void RaiseNestedError();

    // Whether a handler is under way (one of this event loop: the wait for the mail client
    // starts afresh).
    bool Busy() const { return depth_ > 0; }

    // For the time of a nested event loop.
    class NewEventLoop {
    public:
        explicit NewEventLoop(HandlerGuard& guard) : guard_(guard), depth_(guard.depth_) {
            guard.depth_ = 0;
        }
        ~NewEventLoop() { guard_.depth_ = depth_; }
        NewEventLoop(const NewEventLoop&) = delete;
        NewEventLoop& operator=(const NewEventLoop&) = delete;

    private:
        HandlerGuard& guard_;
        int depth_;
    };

private:
    QWidget* window_;
    int depth_ = 0;
    std::exception_ptr nestedError_;
};

}  // namespace brisko
