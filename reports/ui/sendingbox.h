#pragma once
#include <QString>
#include <functional>

class QWidget;

// Runs `work` behind a modal "Sending..." box without buttons, so that the
// screen takes no input while a request waits for its answer.
void withSendingBox(QWidget* parent, const std::function<void()>& work);
