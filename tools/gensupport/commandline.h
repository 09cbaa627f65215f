#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdio>

// The generators' command lines: "-h" or "--help" anywhere prints the usage
// and makes nothing; "--name VALUE" options are taken out wherever they
// stand; what is left are the positional arguments, none of which may look
// like an option.
namespace gensupport {

class CommandLine {
public:
    CommandLine(QStringList args, const char* usage)
        : m_args(std::move(args))
        , m_usage(usage)
    {
    }

    bool helpAsked() const
    {
        return m_args.contains(QStringLiteral("-h")) || m_args.contains(QStringLiteral("--help"));
    }
    // The usage on standard output, for -h and --help; the exit code 0.
    int printUsage() const
    {
        std::fputs(m_usage, stdout);
        return 0;
    }
    // The usage on standard error after a bad command line; the exit code 2.
    int usageError() const
    {
        std::fputs(m_usage, stderr);
        return 2;
    }

    // Takes "--name VALUE" out; false (and a message) when the value is missing.
    bool take(const QString& name, QString& value)
    {
        const qsizetype at = m_args.indexOf(name);
        if (at < 0)
            return true;
        if (at + 1 >= m_args.size()) {
            std::fprintf(stderr, "%s needs a value\n", qPrintable(name));
            m_ok = false;
            return false;
        }
        value = m_args[at + 1];
        m_args.remove(at, 2);
        return true;
    }
    bool takeDate(const QString& name, QDate& date)
    {
        QString text;
        if (!take(name, text))
            return false;
        if (text.isEmpty())
            return true;
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid()) {
            std::fprintf(stderr, "%s: not a date (yyyy-mm-dd): %s\n", qPrintable(name), qPrintable(text));
            m_ok = false;
            return false;
        }
        date = d;
        return true;
    }
    // A whole number of at least `least`.
    template <class Number>
    bool takeNumber(const QString& name, Number& number, Number least)
    {
        QString text;
        if (!take(name, text))
            return false;
        if (text.isEmpty())
            return true;
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok || n < qlonglong(least)) {
            std::fprintf(stderr, "%s: not a valid value: %s\n", qPrintable(name), qPrintable(text));
            m_ok = false;
            return false;
        }
        number = Number(n);
        return true;
    }

    // Whether every option taken so far was good and nothing left looks like
    // an unknown option.
    bool ok() const
    {
        if (!m_ok)
            return false;
        for (const QString& a : m_args) {
            if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
                std::fprintf(stderr, "unknown option: %s\n", qPrintable(a));
                return false;
            }
        }
        return true;
    }
    const QStringList& positional() const { return m_args; }

private:
    QStringList m_args;
    const char* m_usage;
    bool m_ok = true;
};

} // namespace gensupport
