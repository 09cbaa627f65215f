#pragma once
#include <QString>
#include <stdexcept>

// An error from the database or from a step that works on it. Carries the text
// the error box shows; thrown up to the handler that owns the screen.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
