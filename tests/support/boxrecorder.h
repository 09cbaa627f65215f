#pragma once
#include "foundation/ui/messages.h"

#include <vector>

// Records every message box instead of showing it, and answers questions Yes.
struct BoxRecorder {
    std::vector<messages::Box> boxes;
    BoxRecorder()
    {
        messages::setHandler([this](const messages::Box& b) {
            boxes.push_back(b);
            return true;
        });
    }
    ~BoxRecorder() { messages::setHandler({}); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;
};
