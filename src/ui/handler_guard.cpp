#include "ui/handler_guard.h"

#include "ui/error_text.h"
#include "ui/message_boxes.h"

namespace brisko {

void HandlerGuard::Run(const std::function<void()>& handler) {
    ++depth_;
    std::exception_ptr error;
    try {
        handler();
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    --depth_;
    if (depth_ > 0) {
        if (error)
            nestedError_ = error;  // the outer handler raises it again and so ends too
        return;
    }
    // The outermost handler shows its own error, or one of a nested handler that it did not
    // raise again itself.
    if (!error)
        error = nestedError_;
    nestedError_ = nullptr;
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowErrorBox(ErrorText(e), window_);
    }
}

void HandlerGuard::RaiseNestedError() {
    if (!nestedError_)
        return;
    std::exception_ptr error = nullptr;
    std::swap(error, nestedError_);
    std::rethrow_exception(error);
}

}  // namespace brisko
