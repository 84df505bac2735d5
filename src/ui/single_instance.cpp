#include "ui/single_instance.h"

namespace brisko {

// What both systems' channels do with a request once it has been read whole.
HandOverAnswer SingleInstance::Answer(const std::optional<HandOverRequest>& request) {
    if (!request)
        return HandOverAnswer{2, Message("Brisko's window did not understand the request")};
    // The file as it is now: a save may have given it a new number since the claim.
    if (!MeansFile(*request, AddressesFor(settingsFile_).keys))
        return HandOverAnswer{0, {}, true};
    if (request->kind == HandOverRequest::Kind::Front) {
        if (onAnotherStart)
            onAnotherStart();
        return {};
    }
    if (!onHandOver)
        return HandOverAnswer{1, Message("Brisko's window takes no profile yet")};
    return onHandOver(*request);
}

}  // namespace brisko
