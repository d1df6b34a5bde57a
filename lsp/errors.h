#pragma once

// What a handler throws for a request it cannot answer; the dispatcher
// turns it into the protocol's error answer.

#include <string>

// A request whose parameters do not say what it needs: InvalidParams.
struct bad_params {
    std::string message;
};

// A request that may not come now: InvalidRequest.
struct invalid_request {
    std::string message;
};

// A request that is understood but cannot be done, as the message says
// (a rename to a name that cannot be one): RequestFailed.
struct request_failed {
    std::string message;
};
