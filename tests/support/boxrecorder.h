#pragma once
#include "foundation/ui/messages.h"

#include <QStringList>
#include <vector>

// Records every message box instead of showing it, and answers questions Yes.
struct BoxRecorder {
    std::vector<messages::Box> boxes;
    BoxRecorder()
    {
        m_previous = messages::setHandler([this](const messages::Box& b) {
            boxes.push_back(b);
            return true;
        });
    }
    ~BoxRecorder() { messages::setHandler(m_previous); }
    // Each box as "title: text", in the order shown.
    QStringList texts() const
    {
        QStringList out;
        for (const messages::Box& b : boxes)
            out << b.title + QStringLiteral(": ") + b.text;
        return out;
    }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

private:
    std::function<bool(const messages::Box&)> m_previous;
};
