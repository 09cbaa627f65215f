#pragma once
#include <QString>
#include <new>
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

// The text the error box shows for whatever exception reaches a screen's
// handler: a DbError's message, memory running short in words, else what the
// exception says. Screens catch std::exception, so that none ends the program.
inline QString errorText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->message();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("There is not enough memory to finish this step; nothing was changed.");
    return QString::fromLocal8Bit(e.what());
}

// Runs an import's `step`. A DbError whose message does not name `file` (a
// refusal of the database, which knows no file) is thrown again naming it,
// so that every error of an import says which file it was reading.
template <class Step>
auto namingFile(const QString& file, Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const DbError& e) {
        if (e.message().contains(file))
            throw;
        throw DbError(QStringLiteral("Importing %1: %2").arg(file, e.message()));
    }
}
