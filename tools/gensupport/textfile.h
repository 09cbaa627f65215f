#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

namespace gensupport {

// A generated text file: its lines gathered, then written whole when it goes
// out of scope. A file that cannot be written throws, naming it.
class TextFile {
public:
    explicit TextFile(const QString& path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(("cannot write " + path + ": " + m_file.errorString()).toStdString());
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    void line(const QByteArray& text)
    {
        m_text += text;
        m_text += '\n';
    }
    void line(const QString& text) { line(text.toLatin1()); }
    ~TextFile() noexcept(false)
    {
        if (m_file.write(m_text) != m_text.size() || !m_file.flush())
            throw std::runtime_error(("cannot write " + m_file.fileName() + ": " + m_file.errorString()).toStdString());
    }

private:
    QFile m_file;
    QByteArray m_text;
};

} // namespace gensupport
