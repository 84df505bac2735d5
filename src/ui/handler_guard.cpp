#include "ui/handler_guard.h"

#include <exception>

#include "profiles/brisko_error.h"
#include "ui/message_boxes.h"

namespace brisko {

bool HandlerGuard::Run(const std::function<void()>& handler) {
    ++depth_;
    std::optional<QString> error;
    try {
        handler();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    --depth_;
    if (depth_ > 0) {
        if (error)
            nestedError_ = error;  // the outer handler raises it again and so ends too
        return !error;
    }
    // The outermost handler shows its own error, or one of a nested handler that it did not
    // raise again itself.
    if (!error)
        error = nestedError_;
    nestedError_.reset();
    if (error)
        ShowErrorBox(*error);
    return !error;
}

void HandlerGuard::RaiseNestedError() {
    if (!nestedError_)
        return;
    const QString message = *nestedError_;
    nestedError_.reset();
    throw BriskoError(message.toLocal8Bit().toStdString());
}

}  // namespace brisko
